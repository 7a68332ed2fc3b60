// A match record file as `ludo verify FILE` reads it: any text is refused with a reason or read
// and checked, and never a fault; a record read back from its own writing is the same record.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fairness/MatchRecord.h"
#include "fairness/RecordVerifier.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  auto record = fairness::FromJson(text, error);
  if (!record) {
    if (error.empty()) std::abort();  // a refusal says why
    return 0;
  }
  fairness::Verdict verdict = fairness::VerifyRecord(*record);
  if (verdict.message.empty()) std::abort();
  std::string again;
  auto back = fairness::FromJson(fairness::ToJson(*record), again);
  if (!back) std::abort();
  if (fairness::VerifyRecord(*back).verified != verdict.verified) std::abort();
  return 0;
}
