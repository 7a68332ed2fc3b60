#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "server/config/ServerSettings.h"

namespace ludo::server {
namespace {

struct TempFile {
  std::filesystem::path path;
  explicit TempFile(const std::string& text)
      : path(std::filesystem::temp_directory_path() /
             ("ludo-settings-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
              std::to_string(reinterpret_cast<std::uintptr_t>(this)) + ".toml")) {
    std::ofstream(path) << text;
  }
  ~TempFile() { std::filesystem::remove(path); }
};

std::string Read(std::vector<std::string> args, ServerSettings& settings) { return ReadServerSettings(args, settings); }

TEST(ServerSettingsTest, FlagsAreReadAndEveryFaultSaysWhichOptionAndWhatItTakes) {
  ServerSettings s;
  EXPECT_EQ(Read({"--db", "sqlite:x.db", "--port", "7450", "--no-referee", "--referee-time-scale", "2.5",
                  "--address-limit-exempt", "127.0.0.1", "--address-limit-exempt", "10.0.0.1", "--quiet"},
                 s),
            "");
  EXPECT_EQ(s.port, 7450);
  EXPECT_FALSE(s.referee);
  EXPECT_EQ(s.refereeTimeScale, 2.5);
  EXPECT_TRUE(s.quiet);
  EXPECT_EQ(s.limitExemptAddresses, (std::vector<std::string>{"127.0.0.1", "10.0.0.1"}));

  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  const Case cases[] = {
      {{"--db", "sqlite:x", "--bogus"}, "unknown option \"--bogus\""},
      {{"--db"}, "--db needs sqlite:PATH|postgresql://..."},
      {{"--db", "sqlite:x", "--port", "12x"}, "--port takes a whole number from 0 to 65535, not \"12x\""},
      {{"--db", "sqlite:x", "--io-threads", "65"}, "--io-threads takes a whole number from 1 to 64, not \"65\""},
      {{"--db", "sqlite:x", "--workers", "0"}, "--workers takes a whole number from 1 to 2147483647, not \"0\""},
      {{"--db", "sqlite:x", "--referee-time-scale", "0"},
       "--referee-time-scale takes a number above 0 and at most 1000000, not \"0\""},
      {{"--db", ""}, "--db takes sqlite:PATH|postgresql://..., not an empty text"},
      {{"--port", "1"}, "give --db (and optionally --data-dir)"},
  };
  for (const Case& c : cases) {
    ServerSettings fresh;
    EXPECT_EQ(Read(c.args, fresh), c.error) << c.args.back();
  }
}

TEST(ServerSettingsTest, TheHelpListsEveryOptionOfTheTable) {
  const std::string help = ServerUsageText();
  for (const auto& row : ServerOptionTable().rows())
    EXPECT_NE(help.find("  " + row.name + (row.values.empty() ? "" : " " + row.values[0])), std::string::npos)
        << row.name;
  for (const char* flag : {"--port", "--db", "--cluster", "--config", "--print-config", "--drain-seconds",
                           "--address-limit-exempt", "--no-referee", "--identity-stand-in-beyond-loopback"})
    EXPECT_NE(ServerOptionTable().Find(flag), nullptr) << flag;
}

TEST(ServerSettingsTest, TheFileIsReadThroughTheSameTableAndTheFlagsOverrideIt) {
  TempFile file(
      "port = 7000\n"
      "db = \"sqlite:from-file.db\"\n"
      "quiet = true\n"
      "referee-time-scale = 4\n"
      "address-limit-exempt = [\"10.0.0.9\"]\n");
  ServerSettings s;
  ASSERT_EQ(Read({"--port", "7100", "--config", file.path.string()}, s), "");
  EXPECT_EQ(s.port, 7100) << "the flag wins wherever it stands";
  EXPECT_EQ(s.db, "sqlite:from-file.db");
  EXPECT_TRUE(s.quiet);
  EXPECT_EQ(s.refereeTimeScale, 4);
  EXPECT_EQ(s.limitExemptAddresses, std::vector<std::string>{"10.0.0.9"});
}

TEST(ServerSettingsTest, AFileWithAnUnknownKeyOrABadValueIsRefusedByTheKeysName) {
  struct Case {
    std::string text;
    std::string said;
  };
  const Case cases[] = {
      {"prot = 7000\n", "unknown setting \"prot\""},
      {"port = \"seven\"\n", ": port: --port takes a whole number from 0 to 65535, not \"seven\""},
      {"port = 70000\n", ": port: --port takes a whole number"},
      {"quiet = 1\n", ": quiet: takes true or false"},
      {"port = [1, 2]\n", ": port: takes one value, not a list"},
      {"print-config = true\n", ": print-config: is not a setting for a file"},
      {"[net]\nport = 1\n", "unknown setting \"net\""},
      {"[cluster]\nnode-id = \"n1\"\n",
       ": cluster: takes a value (a number, a text in quotes, true or false), not a table"},
      {"port = \n", "the settings file is TOML"},
  };
  for (const Case& c : cases) {
    TempFile file(c.text);
    ServerSettings s;
    std::string error = Read({"--config", file.path.string(), "--db", "sqlite:x"}, s);
    EXPECT_NE(error.find(c.said), std::string::npos) << c.text << " said: " << error;
    EXPECT_EQ(error.rfind(file.path.string(), 0), 0u) << "the file is named: " << error;
  }
  ServerSettings s;
  EXPECT_NE(Read({"--config", "/nonexistent/ludo.toml"}, s).find("/nonexistent/ludo.toml"), std::string::npos);
}

TEST(ServerSettingsTest, PrintedSettingsHideThePasswordAndReadBackAsTheSameSettings) {
  ServerSettings s;
  ASSERT_EQ(Read({"--db", "postgresql://ludo:hunter2@10.0.0.5/ludo?sslmode=require&password=hunter3", "--port", "7450",
                  "--max-connections", "900", "--address-limit-exempt", "127.0.0.1", "--no-referee"},
                 s),
            "");
  const std::string printed = PrintedSettings(s);
  EXPECT_EQ(printed.find("hunter"), std::string::npos) << printed;
  EXPECT_NE(printed.find("db = \"postgresql://ludo:(set)@10.0.0.5/ludo?sslmode=require&password=(set)\""),
            std::string::npos)
      << printed;
  EXPECT_NE(printed.find("# data-dir (not set)"), std::string::npos) << printed;

  TempFile file(printed);
  ServerSettings again;
  ASSERT_EQ(Read({"--config", file.path.string()}, again), "");
  EXPECT_EQ(PrintedSettings(again).substr(PrintedSettings(again).find('\n')), printed.substr(printed.find('\n')));
  EXPECT_EQ(again.maxConnections, 900);
  EXPECT_FALSE(again.referee);
}

TEST(ServerSettingsTest, WithoutPasswordLeavesAddressesWithoutOneAlone) {
  EXPECT_EQ(WithoutPassword("sqlite:/var/lib/ludo/ludo.db"), "sqlite:/var/lib/ludo/ludo.db");
  EXPECT_EQ(WithoutPassword("postgresql://ludo@db/ludo"), "postgresql://ludo@db/ludo");
  EXPECT_EQ(WithoutPassword("postgresql://ludo:s3cr%40t@db:5432/ludo"), "postgresql://ludo:(set)@db:5432/ludo");
  EXPECT_EQ(WithoutPassword("host=db user=ludo password=pw dbname=ludo"),
            "host=db user=ludo password=(set) dbname=ludo");
}

}  // namespace
}  // namespace ludo::server
