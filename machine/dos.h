// DOS: files on the host's file system with DOS's error codes and name rules, and the
// interrupt vector functions of int 21h (25h set, 35h get).
//
// Models: twenty handles (0-4 the standard ones, which the program's files never
// take), open for reading, writing or both, create, read, write, seek, size and
// close; names with backslashes, an optional drive and case-insensitive matching of
// each part that does not exist as written. Leaves out: FCBs, directories as such,
// file attributes beyond read-only, sharing and locks, and every other drive.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "machine/bus.h"
#include "machine/types.h"

struct stat;

namespace pc {

// DOS's error codes, as the functions return them.
enum DosError : uint16_t {
  kDosOk = 0,
  kInvalidFunction = 1,
  kFileNotFound = 2,
  kPathNotFound = 3,
  kTooManyFiles = 4,
  kAccessDenied = 5,
  kInvalidHandle = 6,
  kInvalidAccess = 12,
  kSeekError = 25,
  kWriteFault = 29,
  kReadFault = 30,
};

struct DosResult {
  uint32_t value = 0;  // handle, byte count or position
  uint16_t error = 0;
  bool ok() const { return error == 0; }
};
enum : uint8_t { kDosRead = 0, kDosWrite = 1, kDosReadWrite = 2 };

struct OpenFile {
  int fd = -1;
  bool can_read = false, can_write = false;
  // A regular file of at most kSnapshotBytes, open for reading: its first read, seek or
  // size reads it whole, and the program's reads, seeks and sizes are answered from
  // that copy at `at`, the host file's offset left where it was. Any write or create
  // of the model ends every copy (the host offset set to `at`), and the file is
  // reached directly from then on.
  bool may_snapshot = false;
  bool has_snapshot = false;
  uint32_t opened_size = 0;
  std::unique_ptr<uint8_t[]> snapshot{};
  uint32_t snapshot_size = 0;
  uint64_t at = 0;
  // A regular file: a read that comes back short has reached its end.
  bool regular = false;
};

// A create over a file that has bytes is not cut to nothing when it opens: its writes
// go over the old bytes from the start, and once anything could see the file it is cut
// to what they wrote (when that is shorter), byte for byte what a cut-first create
// leaves, without the host freeing the blocks and reallocating them. Such a file has a
// CutLater while the program has only written it in order from its start, and at most
// one has, the last one created: any other DOS call, or a seek or size of that handle,
// cuts it first.
struct CutLater {
  int fd = -1;
  uint64_t written = 0;  // from the start: the host offset
  uint64_t old_size = 0;
};

// Every file that waits to be cut, cut now: the machine's end, and a fatal one too
// (caller_error), which runs no destructor.
void cut_files_being_written();
// SIGTERM and SIGHUP, where they would end the process, end it as they would after
// cutting those files.
void cut_files_at_ending_signals();
inline constexpr uint32_t kSnapshotBytes = 256 * 1024;

// The host path a DOS name stands for, or the DOS error why there is none.
DosResult resolve_dos_name(std::string_view name, bool for_create, std::string& host_path);

class Dos {
 public:
  explicit Dos(Bus& bus) : bus_(bus) {}
  ~Dos() { close_all(); }
  Dos(const Dos&) = delete;
  Dos& operator=(const Dos&) = delete;
  // Every file the program opened closed, every handle free.
  void reset();
  // At the end of the run: the host files closed; the handles stay taken, so that
  // what the program left open can still be seen.
  void close_all();

  DosResult open(std::string_view name, uint8_t access);
  DosResult create(std::string_view name);  // write-only, created or truncated
  DosResult read(uint16_t handle, FarPtr buffer, uint16_t count);
  DosResult write(uint16_t handle, FarPtr buffer, uint16_t count);
  DosResult seek(uint16_t handle, int32_t offset, uint8_t whence);
  DosResult size(uint16_t handle);
  DosResult close(uint16_t handle);

  // int 21h: the vector functions.
  void int21(Regs& r);

  std::array<std::optional<OpenFile>, 20> files;

 private:
  OpenFile* file_of(uint16_t handle);
  DosResult take_handle(int fd, bool can_read, bool can_write, const struct stat& st);
  bool handle_free() const;
  std::optional<DosResult> open_as_written(std::string_view name, uint8_t access);
  static bool use_snapshot(OpenFile& f);
  void end_snapshots();
  bool cut_now();
  void cut_unless(uint16_t handle) {
    if (cut_ && cut_handle_ != handle) cut_now();
  }

  Bus& bus_;
  CutLater* cut_ = nullptr;  // of handle cut_handle_
  uint16_t cut_handle_ = 0;
};

}  // namespace pc
