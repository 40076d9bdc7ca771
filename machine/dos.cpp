// DOS services: files with DOS error codes and name rules on a Linux file system,
// and the interrupt vectors (int 21h, functions 25h and 35h).
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "machine/api.h"

namespace pc {
namespace {

enum : uint16_t {
  kFileNotFound = 2,
  kPathNotFound = 3,
  kTooManyFiles = 4,
  kAccessDenied = 5,
  kInvalidHandle = 6,
  kSeekError = 25,
  kWriteFault = 29,
  kReadFault = 30,
};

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

OpenFile* file_of(uint16_t handle) {
  auto& files = machine().files;
  if (handle >= files.size() || !files[handle]) return nullptr;
  return &*files[handle];
}

DosResult take_handle(int fd, bool can_read, bool can_write) {
  auto& files = machine().files;
  for (uint16_t h = 5; h < files.size(); ++h) {
    if (!files[h]) {
      files[h] = OpenFile{fd, can_read, can_write};
      return {h, 0};
    }
  }
  ::close(fd);
  return {0, kTooManyFiles};
}

bool handle_free() {
  auto& files = machine().files;
  for (size_t h = 5; h < files.size(); ++h)
    if (!files[h]) return true;
  return false;
}

}  // namespace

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

DosResult dos_open(std::string_view name, uint8_t access) {
  machine().interrupt_point();
  std::string path;
  if (auto r = resolve_dos_name(name, false, path); !r.ok()) return r;
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return {0, dos_error_of(errno)};
  const bool want_write = access == kDosWrite || access == kDosReadWrite;
  // A directory cannot be opened as a file, and a file without write permission is
  // read-only in the DOS sense whoever runs the program.
  if (S_ISDIR(st.st_mode) || (want_write && !(st.st_mode & S_IWUSR))) return {0, kAccessDenied};
  if (access > kDosReadWrite) return {0, 12};
  if (!handle_free()) return {0, kTooManyFiles};
  const int flags = access == kDosRead ? O_RDONLY : access == kDosWrite ? O_WRONLY : O_RDWR;
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) return {0, dos_error_of(errno)};
  return take_handle(fd, access != kDosWrite, want_write);
}

DosResult dos_create(std::string_view name) {
  machine().interrupt_point();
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

DosResult dos_read(uint16_t handle, FarPtr buffer, uint16_t count) {
  machine().interrupt_point();
  OpenFile* f = file_of(handle);
  if (!f) return {0, kInvalidHandle};
  if (!f->can_read) return {0, kAccessDenied};
  // The file's bytes go straight into a buffer of plain memory, through a host
  // buffer anywhere else; the model is charged the same for both.
  uint16_t error = 0;
  const uint32_t got = on_bytes(buffer, count, [&](auto& bytes) {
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
      }
      return done;
    });
  });
  return {got, error};
}

DosResult dos_write(uint16_t handle, FarPtr buffer, uint16_t count) {
  machine().interrupt_point();
  OpenFile* f = file_of(handle);
  if (!f) return {0, kInvalidHandle};
  if (!f->can_write) return {0, kAccessDenied};
  // Straight from a buffer of plain memory, through a host buffer anywhere else.
  return on_bytes(buffer, count, [&](auto& bytes) {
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
      return {put, 0};
    });
  });
}

DosResult dos_seek(uint16_t handle, int32_t offset, uint8_t whence) {
  machine().interrupt_point();
  OpenFile* f = file_of(handle);
  if (!f) return {0, kInvalidHandle};
  if (whence > 2) return {0, 1};
  const int how = whence == 0 ? SEEK_SET : whence == 1 ? SEEK_CUR : SEEK_END;
  const off_t pos = ::lseek(f->fd, offset, how);
  if (pos < 0) return {0, kSeekError};
  return {uint32_t(pos), 0};
}

DosResult dos_size(uint16_t handle) {
  OpenFile* f = file_of(handle);
  if (!f) return {0, kInvalidHandle};
  struct stat st;
  if (fstat(f->fd, &st) != 0) return {0, kAccessDenied};
  return {uint32_t(st.st_size), 0};
}

DosResult dos_close(uint16_t handle) {
  machine().interrupt_point();
  auto& files = machine().files;
  if (handle < 5 || handle >= files.size() || !files[handle]) return {0, kInvalidHandle};
  ::close(files[handle]->fd);
  files[handle].reset();
  return {};
}

FarPtr get_int_vector(uint8_t n) {
  Regs r;
  r.ax = uint16_t(0x3500 | n);
  intr(0x21, r);
  return {r.es, r.bx};
}

void Machine::int21(Regs& r) {
  const uint32_t at = uint32_t(r.al()) * 4;
  switch (r.ah()) {
    case 0x25:  // set vector from DS:DX
      ram_[at] = uint8_t(r.dx);
      ram_[at + 1] = uint8_t(r.dx >> 8);
      ram_[at + 2] = uint8_t(r.ds);
      ram_[at + 3] = uint8_t(r.ds >> 8);
      break;
    case 0x35:  // get vector into ES:BX
      r.bx = uint16_t(ram_[at] | ram_[at + 1] << 8);
      r.es = uint16_t(ram_[at + 2] | ram_[at + 3] << 8);
      break;
    default:
      break;
  }
}

}  // namespace pc
