#include "machine/dos.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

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

}  // namespace

void Dos::close_all() {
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

DosResult Dos::take_handle(int fd, bool can_read, bool can_write) {
  for (uint16_t h = 5; h < files.size(); ++h) {
    if (!files[h]) {
      files[h] = OpenFile{fd, can_read, can_write};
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

DosResult resolve_dos_name(std::string_view name, bool for_create, std::string& host_path) {
  std::string dos(name);
  for (char& c : dos)
    if (c == '\\') c = '/';
  if (dos.size() >= 2 && dos[1] == ':') dos.erase(0, 2);  // one drive: the host's file system
  if (dos.empty()) return {0, kFileNotFound};
  std::vector<std::string> parts;
  size_t start = 0;
  const bool absolute = dos[0] == '/';
  while (start <= dos.size()) {
    const size_t slash = dos.find('/', start);
    const size_t end = slash == std::string::npos ? dos.size() : slash;
    if (end > start) parts.push_back(dos.substr(start, end - start));
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  if (parts.empty() || dos.back() == '/') return {0, kPathNotFound};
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

DosResult Dos::open(std::string_view name, uint8_t access) {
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
  return take_handle(fd, access != kDosWrite, want_write);
}

DosResult Dos::create(std::string_view name) {
  std::string path;
  if (auto r = resolve_dos_name(name, true, path); !r.ok()) return r;
  struct stat st;
  if (stat(path.c_str(), &st) == 0 && (S_ISDIR(st.st_mode) || !(st.st_mode & S_IWUSR)))
    return {0, kAccessDenied};
  if (!handle_free()) return {0, kTooManyFiles};
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return {0, dos_error_of(errno)};
  return take_handle(fd, false, true);
}

DosResult Dos::read(uint16_t handle, FarPtr buffer, uint16_t count) {
  OpenFile* f = file_of(handle);
  if (!f) return {0, kInvalidHandle};
  if (!f->can_read) return {0, kAccessDenied};
  // The file's bytes go straight into a buffer of plain memory, through a host
  // buffer anywhere else; the model is charged the same for both.
  const Bus::LinearRun direct = bus_.linear_run(buffer, count);
  std::vector<uint8_t> staging(direct.bytes ? 0 : count);
  uint8_t* const data = direct.bytes ? direct.bytes : staging.data();
  size_t got = 0;
  uint16_t error = 0;
  while (got < count) {
    const ssize_t n = ::read(f->fd, data + got, count - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = kReadFault;
      break;
    }
    if (n == 0) break;
    got += size_t(n);
  }
  if (direct.bytes)
    bus_.charge(uint64_t(direct.write_ns) * got);
  else if (!error)
    bus_.write_block(buffer, data, uint32_t(got));
  return {uint32_t(got), error};
}

DosResult Dos::write(uint16_t handle, FarPtr buffer, uint16_t count) {
  OpenFile* f = file_of(handle);
  if (!f) return {0, kInvalidHandle};
  if (!f->can_write) return {0, kAccessDenied};
  std::vector<uint8_t> data(count);
  bus_.read_block(buffer, data.data(), count);
  size_t put = 0;
  while (put < count) {
    const ssize_t n = ::write(f->fd, data.data() + put, count - put);
    if (n < 0) {
      if (errno == EINTR) continue;
      // A full disk is a short count, as DOS reports it; anything else is a fault.
      if (errno == ENOSPC || errno == EFBIG) break;
      return {uint32_t(put), kWriteFault};
    }
    if (n == 0) break;
    put += size_t(n);
  }
  return {uint32_t(put), kDosOk};
}

DosResult Dos::seek(uint16_t handle, int32_t offset, uint8_t whence) {
  OpenFile* f = file_of(handle);
  if (!f) return {0, kInvalidHandle};
  if (whence > 2) return {0, kInvalidFunction};
  const int how = whence == 0 ? SEEK_SET : whence == 1 ? SEEK_CUR : SEEK_END;
  const off_t pos = ::lseek(f->fd, offset, how);
  if (pos < 0) return {0, kSeekError};
  return {uint32_t(pos), kDosOk};
}

DosResult Dos::size(uint16_t handle) {
  OpenFile* f = file_of(handle);
  if (!f) return {0, kInvalidHandle};
  struct stat st;
  if (fstat(f->fd, &st) != 0) return {0, kAccessDenied};
  return {uint32_t(st.st_size), kDosOk};
}

DosResult Dos::close(uint16_t handle) {
  if (handle < 5 || handle >= files.size() || !files[handle]) return {0, kInvalidHandle};
  ::close(files[handle]->fd);
  files[handle].reset();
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
