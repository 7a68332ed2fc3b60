/*
 * Loads one match record, parses it and has it verified, writing only to the streams passed in.
 * The exit code separates input that could not be used (2) from a record that was read but failed
 * verification (1), so a script can tell them apart.
 */
#include "app/VerifyCommand.h"

#include <fstream>
#include <sstream>

#include "fairness/MatchRecord.h"
#include "fairness/RecordVerifier.h"

namespace app {

bool WantsVerify(const std::vector<std::string>& args) { return !args.empty() && args[0] == "verify"; }

int RunVerify(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // The count includes the word "verify" itself, so exactly one path must follow it.
  if (args.size() != 2) {
    err << "ludo verify: give one match record, e.g. ludo verify ~/.local/share/ludo-vorlo/matches/FILE.json\n";
    return 2;
  }
  std::ifstream file(args[1], std::ios::binary);
  if (!file) {
    err << "ludo verify: cannot read " << args[1] << ": check the path\n";
    return 2;
  }
  std::ostringstream text;
  text << file.rdbuf();
  std::string error;
  auto record = fairness::FromJson(text.str(), error);
  if (!record) {
    err << "ludo verify: " << args[1] << ": " << error << "\n";
    return 2;
  }
  fairness::Verdict verdict = fairness::VerifyRecord(*record);
  if (!verdict.verified) {
    err << "NOT VERIFIED: match " << record->matchId << ": " << verdict.message << "\n";
    return 1;
  }
  out << "verified: match " << record->matchId << " in room " << record->room << ": " << verdict.message << "\n";
  return 0;
}

}  // namespace app
