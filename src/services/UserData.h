#pragma once
#include <map>
#include <string>

namespace services {

/// A player's profile record as the backend keeps it: string keys to string values.
using UserData = std::map<std::string, std::string>;

/// Who may read a written record entry.
enum class UserDataPermission { Private = 0, Public = 1 };

}  // namespace services
