#include "machine/dos.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "machine/bus_bytes.h"
#include "machine/services.h"

namespace pc {
namespace {

uint16_t dos_error_of(int err) {
  switch (err) {
    case ENOENT:
      return kFileNotFound;
    case ENOTDIR:
      return kPathNotFound;
    case EMFILE:
    case ENFILE:
      return kTooManyFiles;
    default:
      return kAccessDenied;
  }
}

// The one entry of dir whose name equals name regardless of case.
std::optional<std::string> find_ignoring_case(const std::string& dir, const std::string& name) {
  DIR* d = opendir(dir.c_str());
  if (!d) return std::nullopt;
  std::optional<std::string> found;
  int matches = 0;
  while (dirent* e = readdir(d)) {
    if (strcasecmp(e->d_name, name.c_str()) == 0) {
      found = e->d_name;
      ++matches;
    }
  }
  closedir(d);
  if (matches != 1) return std::nullopt;
  return found;
}

bool exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// Process-wide, so that a fatal end can cut them with no machine to reach. A create
// that finds none free cuts its file at once.
std::array<CutLater, 4> g_cut_later;

CutLater* free_cut_later() {
  for (CutLater& c : g_cut_later)
    if (c.fd < 0) return &c;
  return nullptr;
}

// False when the host could not cut the file.
bool cut(CutLater& c) {
  const bool ok = c.written >= c.old_size || ::ftruncate(c.fd, off_t(c.written)) == 0;
  c.fd = -1;
  return ok;
}

}  // namespace

void cut_files_being_written() {
  for (CutLater& c : g_cut_later)
    if (c.fd >= 0) cut(c);
}

namespace {

// ftruncate may be called in a signal handler; the handler is reset as it runs, and
// the signal, blocked meanwhile, then ends the process.
extern "C" void cut_and_end(int sig) {
  cut_files_being_written();
  raise(sig);
}

}  // namespace

void cut_files_at_ending_signals() {
  for (int sig : {SIGTERM, SIGHUP}) {
    struct sigaction old {};
    if (sigaction(sig, nullptr, &old) != 0 || old.sa_handler != SIG_DFL) continue;
    struct sigaction sa {};
    sa.sa_handler = cut_and_end;
    sa.sa_flags = SA_RESETHAND;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, nullptr);
  }
}

bool Dos::cut_now() {
  if (!cut_) return true;
  const bool ok = cut(*cut_);
  cut_ = nullptr;
  return ok;
}

void Dos::close_all() {
  cut_now();
  for (auto& f : files) {
    if (f && f->fd > 2) ::close(f->fd);
    if (f) f->fd = -1;
  }
}

void Dos::reset() {
  close_all();
  files = {};
}

OpenFile* Dos::file_of(uint16_t handle) {
  if (handle >= files.size() || !files[handle]) return nullptr;
  return &*files[handle];
}

DosResult Dos::take_handle(int fd, bool can_read, bool can_write, const struct stat& st) {
  for (uint16_t h = 5; h < files.size(); ++h) {
    if (!files[h]) {
      OpenFile& f = files[h].emplace(OpenFile{fd, can_read, can_write});
      f.regular = S_ISREG(st.st_mode);
      f.may_snapshot = can_read && f.regular && uint64_t(st.st_size) <= kSnapshotBytes;
      if (f.may_snapshot) f.opened_size = uint32_t(st.st_size);
      return {h, kDosOk};
    }
  }
  ::close(fd);
  return {0, kTooManyFiles};
}

bool Dos::handle_free() const {
  for (size_t h = 5; h < files.size(); ++h)
    if (!files[h]) return true;
  return false;
}

namespace {

// A DOS name as the parts of a host path: backslashes are separators, a drive is
// the host's file system, empty parts are dropped.
DosResult split_dos_name(std::string_view name, std::vector<std::string>& parts, bool& absolute) {
  std::string dos(name);
  for (char& c : dos)
    if (c == '\\') c = '/';
  if (dos.size() >= 2 && dos[1] == ':') dos.erase(0, 2);  // one drive: the host's file system
  if (dos.empty()) return {0, kFileNotFound};
  size_t start = 0;
  absolute = dos[0] == '/';
  while (start <= dos.size()) {
    const size_t slash = dos.find('/', start);
    const size_t end = slash == std::string::npos ? dos.size() : slash;
    if (end > start) parts.push_back(dos.substr(start, end - start));
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  if (parts.empty() || dos.back() == '/') return {0, kPathNotFound};
  return {};
}

}  // namespace

DosResult resolve_dos_name(std::string_view name, bool for_create, std::string& host_path) {
  std::vector<std::string> parts;
  bool absolute = false;
  if (auto r = split_dos_name(name, parts, absolute); !r.ok()) return r;
  std::string path = absolute ? "" : ".";
  for (size_t i = 0; i < parts.size(); ++i) {
    const bool last = i + 1 == parts.size();
    const std::string& part = parts[i];
    std::string next = path + "/" + part;
    if (part != "." && part != ".." && !exists(next)) {
      auto match = find_ignoring_case(path.empty() ? "/" : path, part);
      if (match) {
        next = path + "/" + *match;
      } else if (!last) {
        return {0, kPathNotFound};
      } else if (!for_create) {
        struct stat st;
        if (stat(path.empty() ? "/" : path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
          return {0, kPathNotFound};
        return {0, kFileNotFound};
      }
    }
    path = std::move(next);
  }
  host_path = absolute ? path : path.substr(2);
  return {};
}

// A name whose parts all exist as written is the path resolve_dos_name gives, and a
// successful open of it shows that they do: such a file is opened and checked with
// two host calls instead of a look-up of each part, a stat and the open. Anything
// else (a malformed name, an open that fails, no free handle, a bad access code) is
// left to the whole way, which gives the same result and error it always did.
std::optional<DosResult> Dos::open_as_written(std::string_view name, uint8_t access) {
  if (access > kDosReadWrite || !handle_free()) return std::nullopt;
  std::vector<std::string> parts;
  bool absolute = false;
  if (!split_dos_name(name, parts, absolute).ok()) return std::nullopt;
  std::string path = absolute ? "/" : "";
  for (size_t i = 0; i < parts.size(); ++i) path += (i ? "/" : "") + parts[i];
  const int flags = access == kDosRead ? O_RDONLY : access == kDosWrite ? O_WRONLY : O_RDWR;
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st;
  if (fstat(fd, &st) != 0) {
    ::close(fd);
    return std::nullopt;
  }
  const bool want_write = access != kDosRead;
  // The checks of the whole way, on the file that is open.
  if (S_ISDIR(st.st_mode) || (want_write && !(st.st_mode & S_IWUSR))) {
    ::close(fd);
    return DosResult{0, kAccessDenied};
  }
  return take_handle(fd, access != kDosWrite, want_write, st);
}

DosResult Dos::open(std::string_view name, uint8_t access) {
  cut_now();
  if (const std::optional<DosResult> r = open_as_written(name, access)) return *r;
  std::string path;
  if (auto r = resolve_dos_name(name, false, path); !r.ok()) return r;
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return {0, dos_error_of(errno)};
  const bool want_write = access == kDosWrite || access == kDosReadWrite;
  // A directory cannot be opened as a file, and a file without write permission is
  // read-only in the DOS sense whoever runs the program.
  if (S_ISDIR(st.st_mode) || (want_write && !(st.st_mode & S_IWUSR))) return {0, kAccessDenied};
  if (access > kDosReadWrite) return {0, kInvalidAccess};
  if (!handle_free()) return {0, kTooManyFiles};
  const int flags = access == kDosRead ? O_RDONLY : access == kDosWrite ? O_WRONLY : O_RDWR;
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) return {0, dos_error_of(errno)};
  return take_handle(fd, access != kDosWrite, want_write, st);
}

DosResult Dos::create(std::string_view name) {
  cut_now();
  std::string path;
  if (auto r = resolve_dos_name(name, true, path); !r.ok()) return r;
  struct stat st;
  if (stat(path.c_str(), &st) == 0 && (S_ISDIR(st.st_mode) || !(st.st_mode & S_IWUSR)))
    return {0, kAccessDenied};
  if (!handle_free()) return {0, kTooManyFiles};
  end_snapshots();
  // Opened over what is there: a regular file with bytes is cut later (CutLater), or
  // at once when no CutLater is free.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return {0, dos_error_of(errno)};
  struct stat now;
  if (fstat(fd, &now) != 0) {
    ::close(fd);
    return {0, kAccessDenied};
  }
  CutLater* later = nullptr;
  if (S_ISREG(now.st_mode) && now.st_size > 0) {
    later = free_cut_later();
    if (!later && ::ftruncate(fd, 0) != 0) {
      const int err = errno;
      ::close(fd);
      return {0, dos_error_of(err)};
    }
  }
  const struct stat write_only {};  // never read: what kind of file it is does not matter
  const DosResult r = take_handle(fd, false, true, write_only);
  if (r.ok() && later) {
    *later = CutLater{fd, 0, uint64_t(now.st_size)};
    cut_ = later;
    cut_handle_ = uint16_t(r.value);
  }
  return r;
}

// The first read, seek or size of a file that may have a copy takes it: one host
// read of the whole file. False when the file has none (then or from the start).
bool Dos::use_snapshot(OpenFile& f) {
  if (f.has_snapshot) return true;
  if (!f.may_snapshot) return false;
  f.may_snapshot = false;
  // A byte more than the file had when it was opened: if it has grown since, it is
  // read directly.
  const uint32_t want = f.opened_size + 1;
  std::unique_ptr<uint8_t[]> whole(new uint8_t[want]);  // left unset: the read fills it
  const ssize_t n = ::pread(f.fd, whole.get(), want, 0);
  if (n < 0 || uint32_t(n) == want) return false;
  f.snapshot = std::move(whole);
  f.snapshot_size = uint32_t(n);
  f.at = 0;  // nothing has moved the host offset yet
  return f.has_snapshot = true;
}

void Dos::end_snapshots() {
  for (auto& f : files) {
    if (!f || !f->has_snapshot) continue;
    ::lseek(f->fd, off_t(f->at), SEEK_SET);
    f->has_snapshot = false;
    f->snapshot.reset();
  }
}

DosResult Dos::read(uint16_t handle, FarPtr buffer, uint16_t count) {
  cut_now();
  OpenFile* f = file_of(handle);
  if (!f) return {0, kInvalidHandle};
  if (!f->can_read) return {0, kAccessDenied};
  // The file's bytes go straight into a buffer of plain memory, through a host
  // buffer anywhere else; the model is charged the same for both.
  uint16_t error = kDosOk;
  if (use_snapshot(*f)) {
    const uint64_t left = f->at < f->snapshot_size ? f->snapshot_size - f->at : 0;
    const uint32_t got = on_bytes(bus_, buffer, count, [&](auto& bytes) {
      return bytes.write_from(0, count, [&](uint8_t* data, uint32_t n) {
        const auto put = uint32_t(std::min<uint64_t>(n, left));
        if (put) std::memcpy(data, f->snapshot.get() + f->at, put);
        return put;
      });
    });
    f->at += got;
    return {got, kDosOk};
  }
  const uint32_t got = on_bytes(bus_, buffer, count, [&](auto& bytes) {
    return bytes.write_from(0, count, [&](uint8_t* data, uint32_t n) {
      uint32_t done = 0;
      while (done < n) {
        const ssize_t r = ::read(f->fd, data + done, n - done);
        if (r < 0) {
          if (errno == EINTR) continue;
          error = kReadFault;
          break;
        }
        if (r == 0) break;
        done += uint32_t(r);
        if (f->regular) break;  // a short read of a regular file is its end
      }
      return done;
    });
  });
  return {got, error};
}

DosResult Dos::write(uint16_t handle, FarPtr buffer, uint16_t count) {
  OpenFile* f = file_of(handle);
  if (!f) return {0, kInvalidHandle};
  if (!f->can_write) return {0, kAccessDenied};
  cut_unless(handle);
  end_snapshots();
  // Straight from a buffer of plain memory, through a host buffer anywhere else.
  const DosResult r = on_bytes(bus_, buffer, count, [&](auto& bytes) {
    return bytes.read_to(0, count, [&](const uint8_t* data, uint32_t n) -> DosResult {
      uint32_t put = 0;
      while (put < n) {
        const ssize_t w = ::write(f->fd, data + put, n - put);
        if (w < 0) {
          if (errno == EINTR) continue;
          // A full disk is a short count, as DOS reports it; anything else is a fault.
          if (errno == ENOSPC || errno == EFBIG) break;
          return {put, kWriteFault};
        }
        if (w == 0) break;
        put += uint32_t(w);
      }
      return {put, kDosOk};
    });
  });
  if (cut_) cut_->written += r.value;  // this handle's, in order from its start
  return r;
}

DosResult Dos::seek(uint16_t handle, int32_t offset, uint8_t whence) {
  cut_now();
  OpenFile* f = file_of(handle);
  if (!f) return {0, kInvalidHandle};
  if (whence > 2) return {0, kInvalidFunction};
  if (use_snapshot(*f)) {
    // As lseek: anywhere from the start on, past the end included.
    const int64_t from = whence == 0 ? 0 : whence == 1 ? int64_t(f->at) : int64_t(f->snapshot_size);
    if (from + offset < 0) return {0, kSeekError};
    f->at = uint64_t(from + offset);
    return {uint32_t(f->at), kDosOk};
  }
  const int how = whence == 0 ? SEEK_SET : whence == 1 ? SEEK_CUR : SEEK_END;
  const off_t pos = ::lseek(f->fd, offset, how);
  if (pos < 0) return {0, kSeekError};
  return {uint32_t(pos), kDosOk};
}

DosResult Dos::size(uint16_t handle) {
  cut_now();
  OpenFile* f = file_of(handle);
  if (!f) return {0, kInvalidHandle};
  if (use_snapshot(*f)) return {f->snapshot_size, kDosOk};
  struct stat st;
  if (fstat(f->fd, &st) != 0) return {0, kAccessDenied};
  return {uint32_t(st.st_size), kDosOk};
}

DosResult Dos::close(uint16_t handle) {
  const bool was_cut = cut_ && cut_handle_ == handle;
  const bool cut_ok = cut_now();
  if (handle < 5 || handle >= files.size() || !files[handle]) return {0, kInvalidHandle};
  ::close(files[handle]->fd);
  files[handle].reset();
  // The file keeps old bytes after the new ones: the write did not complete.
  if (was_cut && !cut_ok) return {0, kWriteFault};
  return {};
}

void Dos::int21(Regs& r) {
  switch (r.ah()) {
    case int21::kSetVector:
      bus_.set_vector(r.al(), FarPtr{r.ds, r.dx});
      break;
    case int21::kGetVector: {
      const FarPtr routine = bus_.vector(r.al());
      r.bx = routine.off;
      r.es = routine.seg;
      break;
    }
    default:
      break;
  }
}

}  // namespace pc
