#pragma once
// What a journey of whole clients sees of its table: devices that join on a plan, report lines
// and can be killed, and the table's game clock. Each tier gives its own table (in-process on the
// virtual clock, real processes on a fast game clock); a journey's deadlines are game seconds,
// which each table turns into its own clock's.
#include <boost/json.hpp>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace ludo::journeys {

using Line = boost::json::object;
using LineTest = std::function<bool(const Line&)>;

/// One device at the table: a whole client following its autopilot plan.
class JourneyDevice {
 public:
  virtual ~JourneyDevice() = default;
  /// The next line of this device whose "event" is `event` (and that passes `also`) within
  /// `gameSeconds` of game time; nullopt when none came, or at once when its plan failed or ended.
  virtual std::optional<Line> WaitFor(const std::string& event, double gameSeconds, const LineTest& also = {}) = 0;
  /// Lets `gameSeconds` of game time pass while the table plays on.
  void Pass(double gameSeconds) { WaitFor("never", gameSeconds); }
  /// The device's exit code once its plan has quit, waiting up to `gameSeconds`; -1 when it has not.
  virtual int Exit(double gameSeconds) = 0;
  /// Every line reported so far, for failure messages.
  virtual std::string Dump() const = 0;
};

class JourneyTable {
 public:
  virtual ~JourneyTable() = default;
  /// Starts the client of device `name` on `plan`. The name is its home: a device joined again
  /// under the same name (after `Kill`) finds what the first one remembered.
  virtual JourneyDevice& Join(const std::string& name, const std::string& plan, std::uint64_t seed) = 0;
  /// Ends the device's client at once, without a word to the server, as a killed process ends.
  /// The device is gone afterwards: join it again to start it again.
  virtual void Kill(JourneyDevice& device) = 0;
  /// The table's game time in seconds.
  virtual double Now() const = 0;
  /// How long (game seconds) the server keeps the seat of a player gone without a word.
  virtual double RejoinGrace() const = 0;
};

}  // namespace ludo::journeys
