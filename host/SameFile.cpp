/*
 * Tells input and output paths apart by comparing each given path with every one before it. Where
 * the file can be inspected, its identity is its device and inode. Otherwise it is the absolute
 * path with links followed, so two spellings of one file are both caught.
 */
#include "host/SameFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <vector>

#include "host/HostError.h"

namespace {

struct Identity {
  std::optional<std::pair<dev_t, ino_t>> inode;
  std::string resolved;  // where no inode is known

  // An existing file has an inode and an empty path, while a missing one has no inode, so the two
  // never compare equal.
  bool operator==(const Identity&) const = default;
};

Identity IdentityOf(const FileRole& role) {
  struct stat status {};
  // For "-", input roles look at standard input and output roles at standard output.
  if (role.path == "-" ? fstat(role.output ? STDOUT_FILENO : STDIN_FILENO, &status) == 0
                       : stat(role.path.c_str(), &status) == 0)
    return {std::make_pair(status.st_dev, status.st_ino), ""};
  // Not there yet: its path with every link and dot resolved, dangling links followed by name.
  std::filesystem::path path = std::filesystem::absolute(role.path);
  std::error_code error;
  // The hop limit ends a link loop. A status error makes is_symlink false, which also stops the
  // loop.
  for (int hop = 0; hop < 40 && std::filesystem::is_symlink(std::filesystem::symlink_status(path, error));
       ++hop) {
    const std::filesystem::path link = std::filesystem::read_symlink(path, error);
    // A relative target is taken from the link's folder: /a/out pointing to ../b/x becomes
    // /a/../b/x, normalised below.
    path = link.is_absolute() ? link : path.parent_path() / link;
  }
  return {std::nullopt, std::filesystem::weakly_canonical(path, error).string()};
}

}  // namespace

void RefuseSameFile(std::initializer_list<FileRole> roles) {
  std::vector<std::pair<const FileRole*, Identity>> known;
  for (const FileRole& role : roles) {
    if (role.path.empty()) continue;
    const Identity identity = IdentityOf(role);
    for (const auto& [other, otherIdentity] : known)
      if (otherIdentity == identity)
        throw UsageError(std::string(other->role) + " " + other->path + " and " + role.role + " " +
                         role.path + " are the same file");
    known.emplace_back(&role, identity);
  }
}
