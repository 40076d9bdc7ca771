/*
 * Turns the input a run takes into script lines, with digests of the screen between them as
 * checkpoints. A checkpoint is queued empty and its request handed out among the events; the
 * answer comes back later by number and fills it in. Finished lines move from the front of the
 * queue to the text, which reaches the file only at the finish.
 */
#include "host/input_recording.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "host/screen_digest.h"
#include "host/script.h"
#include "host/script_player.h"
#include "machine/host_interface.h"

namespace pc {

namespace {

bool is_input(const InputEvent& e) {
  return e.kind == InputEvent::Kind::Key || e.kind == InputEvent::Kind::MouseMove ||
         e.kind == InputEvent::Kind::Button;
}

// Any kind but a key or a mouse move is written as a button, so callers filter with is_input
// first.
std::string input_line(uint64_t now_ns, const InputEvent& e) {
  const std::string time = script_time(now_ns);
  switch (e.kind) {
    case InputEvent::Kind::Key:
      return time + " key " + key_name(e.key);
    case InputEvent::Kind::MouseMove:
      // The script's pixels are 0 to 32767; the machine clamps to the mouse's range.
      return time + " mouse " + std::to_string(std::clamp(e.x, 0, 32767)) + ' ' +
             std::to_string(std::clamp(e.y, 0, 32767));
    default:
      return time + " button " + std::to_string(e.button) + (e.down ? " down" : " up");
  }
}

}  // namespace

InputRecording::InputRecording(const std::string& path, std::string label, std::string header)
    : file_(std::fopen(path.c_str(), "w")), label_(std::move(label)), text_(std::move(header)) {
  if (!file_) throw HostError(label_ + ": cannot write: " + std::strerror(errno));
}

InputRecording::~InputRecording() {
  if (file_) std::fclose(file_);
}

// Cuts the new events off the list and puts them back with a request behind each input: key,
// button becomes key, check, button, check.
void InputRecording::taken(uint64_t now_ns, std::vector<InputEvent>& out, size_t first) {
  std::vector<InputEvent> taken(out.begin() + std::ptrdiff_t(first), out.end());
  out.resize(first);
  bool checked = false;  // the last input taken is followed by a checkpoint
  for (InputEvent& e : taken) {
    const bool input = is_input(e);
    if (input) {
      waiting_.push_back({input_line(now_ns, e)});
      waiting_ns_.push_back(now_ns);
    }
    out.push_back(std::move(e));
    if (input) ask_checkpoint(now_ns, out);
    checked = input;
  }
  if (now_ns >= next_second_ns_) {
    // The checkpoint after the input stands for the whole second's.
    if (!checked) ask_checkpoint(now_ns, out);
    // The next whole second strictly after now: 2.3 s gives 3 s, and so does 2 s exactly.
    next_second_ns_ = (now_ns / 1'000'000'000 + 1) * 1'000'000'000;
  }
  write_ready();
}

void InputRecording::ask_checkpoint(uint64_t now_ns, std::vector<InputEvent>& out) {
  InputEvent request;
  request.kind = InputEvent::Kind::ScreenCheck;
  // Numbered before the push, so the number less first_waiting_ is the new entry's index: with 5
  // written and 2 waiting it is 7, at index 2.
  request.check = ScriptPlayer::kOthers + first_waiting_ + waiting_.size();
  out.push_back(std::move(request));
  waiting_.push_back({});
  waiting_ns_.push_back(now_ns);
}

bool InputRecording::hands_out(uint64_t check) {
  return check >= ScriptPlayer::kOthers;
}

void InputRecording::check(uint64_t check, const ShownScreen& screen) {
  const uint64_t number = check - ScriptPlayer::kOthers;
  if (number < first_waiting_ || number >= first_waiting_ + waiting_.size()) return;
  const size_t i = size_t(number - first_waiting_);
  if (!is_text_screen(screen)) screen_seen_ = true;
  // Text screens are dropped only until the first other screen; later ones are kept.
  if (screen_seen_)
    waiting_[i].text = script_time(waiting_ns_[i]) + " expect " + screen_digest(screen);
  else
    waiting_[i].dropped = true;
  write_ready();
}

void InputRecording::write_ready() {
  // Stops at the first checkpoint still unanswered, so lines answered early wait behind it and the
  // text keeps its order.
  while (!waiting_.empty() && (!waiting_.front().text.empty() || waiting_.front().dropped)) {
    if (!waiting_.front().dropped) text_ += waiting_.front().text + '\n';
    waiting_.pop_front();
    waiting_ns_.pop_front();
    ++first_waiting_;
  }
}

void InputRecording::finish() {
  if (finished_) return;
  finished_ = true;
  // Checkpoints the run never reached are left out; the input behind them is kept.
  for (const Line& line : waiting_)
    if (!line.text.empty() && !line.dropped) text_ += line.text + '\n';
  waiting_.clear();
  waiting_ns_.clear();
  const bool written = std::fwrite(text_.data(), 1, text_.size(), file_) == text_.size();
  const int error = errno;
  // Closing flushes what is buffered, so its result counts too; the pointer is cleared before the
  // throw so that the destructor does not close it again.
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  if (!written || !closed) throw HostError(label_ + ": cannot write: " + std::strerror(error));
}

}  // namespace pc
