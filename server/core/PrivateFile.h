#pragma once
// Files only the server's own user may read or write (mode 0600): everything it keeps in its data
// directory, the database, the secret and the settlement outbox among them, holds e-mails,
// wallet numbers, password hashes or the key that signs every token.
#include <filesystem>
#include <string>
#include <string_view>

namespace ludo::server {

/// The mode of every file the server creates.
inline constexpr std::filesystem::perms kPrivateFileMode =
    std::filesystem::perms::owner_read | std::filesystem::perms::owner_write;

/// Opens path with the open(2) flags given (O_CREAT is always added), creating it with mode 0600;
/// a file that already exists loses every other user's access. A descriptor, or -1 with error set.
int OpenPrivateFile(const std::filesystem::path& path, int flags, std::string& error);
/// Creates path empty (mode 0600) unless it exists, and takes every other user's access from it if
/// it does: for a file another library creates on first use (the SQLite database, whose -wal and
/// -shm files then take the same mode). False with error when it cannot.
bool MakePrivateFile(const std::filesystem::path& path, std::string& error);
/// Writes contents into a new or emptied private file and flushes it to the disk.
bool WritePrivateFile(const std::filesystem::path& path, std::string_view contents, std::string& error);
/// Creates the folder (and its parents) readable by the server's own user only; a folder that
/// exists keeps its mode. False with error when it cannot.
bool MakePrivateFolder(const std::filesystem::path& path, std::string& error);

}  // namespace ludo::server
