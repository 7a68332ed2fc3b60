#include "server/cluster/DrainCommand.h"

#include <iostream>

#include "server/cluster/RedisClient.h"
#include "server/cluster/RedisClusterMember.h"

namespace ludo::server {

int RunDrainCommand(const std::vector<std::string>& args) {
  std::string node, cluster, passwordFile;
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--cluster" && i + 1 < args.size())
      cluster = args[++i];
    else if (args[i] == "--redis-password-file" && i + 1 < args.size())
      passwordFile = args[++i];
    else if (node.empty() && args[i].rfind("--", 0) != 0)
      node = args[i];
    else
      node.clear(), cluster.clear();  // anything else: the usage below
  }
  if (node.empty() || cluster.empty()) {
    std::cerr << "usage: ludo-server admin drain NODE --cluster redis://HOST:PORT [--redis-password-file FILE]\n";
    return 2;
  }
  auto address = RedisAddress::Parse(cluster);
  if (!address) {
    std::cerr << "ludo-server: " << address.error().message << "\n";
    return 2;
  }
  if (!passwordFile.empty())
    if (auto read = address->ReadPasswordFile(passwordFile); !read) {
      std::cerr << "ludo-server: " << read.error().message << "\n";
      return 2;
    }
  RedisClient redis(*address, std::chrono::milliseconds(2000));
  if (!redis.Reconnect()) {
    std::cerr << "ludo-server: Redis at " << address->ToString()
              << " could not be reached (or refused the password): check --cluster and --redis-password-file\n";
    return 1;
  }
  if (auto asked = RedisClusterMember::AskToDrain(redis, node); !asked) {
    std::cerr << "ludo-server: " << asked.error().message << "\n";
    return 1;
  }
  std::cout << "node " << node
            << " drains: within a heartbeat it takes no new table and reports not ready; it exits once its "
               "running matches have ended\n";
  return 0;
}

}  // namespace ludo::server
