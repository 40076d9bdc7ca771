/*
 * Pairs each output file name with the function that draws it, in the order mkpictures writes
 * them.
 */
#include "assets/pictures.h"

namespace pictures {

const std::vector<Output>& outputs() {
  static const std::vector<Output> all = {
      {"NEW.PCX", new_picture},       {"TIMBER1.PCX", timber_picture},
      {"MADGAM.PCX", madgam_picture}, {"ILOVEU.PCX", iloveu_picture},
      {"SHEET16.PCX", sheet16},       {"SHEET256.PCX", sheet256}};
  return all;
}

}  // namespace pictures
