#include "server/metrics/MetricsRegistry.h"

#include <charconv>
#include <cmath>
#include <set>
#include <stdexcept>

namespace ludo::server::metrics {
namespace {

bool ValidName(const std::string& name, bool allowColon) {
  if (name.empty()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || (allowColon && c == ':');
    if (!letter && !(i > 0 && c >= '0' && c <= '9')) return false;
  }
  return name.rfind("__", 0) != 0;
}

std::string Escaped(const std::string& text, bool quotes) {
  std::string out;
  for (char c : text) {
    if (c == '\\')
      out += "\\\\";
    else if (c == '\n')
      out += "\\n";
    else if (c == '"' && quotes)
      out += "\\\"";
    else
      out += c;
  }
  return out;
}

std::string Number(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "+Inf" : "-Inf";
  char buffer[32];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
  return std::string(buffer, end);
}

std::string Braced(const std::string& labels) { return labels.empty() ? "" : "{" + labels + "}"; }

// The labels with one more (a histogram's "le").
std::string With(const std::string& labels, const std::string& more) {
  return labels.empty() ? more : labels + "," + more;
}

const char* TypeName(MetricsRegistry::Type type) {
  switch (type) {
    case MetricsRegistry::Type::Counter:
      return "counter";
    case MetricsRegistry::Type::Gauge:
      return "gauge";
    case MetricsRegistry::Type::Histogram:
      return "histogram";
  }
  return "untyped";
}

}  // namespace

std::string LabelText(const Labels& labels) {
  std::string text;
  std::set<std::string> seen;
  for (const auto& [name, value] : labels) {
    if (!ValidName(name, false) || name == "le" || !seen.insert(name).second)
      throw std::invalid_argument("metric label name not allowed (or given twice): " + name);
    if (!text.empty()) text += ",";
    text += name + "=\"" + Escaped(value, true) + "\"";
  }
  return text;
}

Sampling& Sampling::operator=(Sampling&& other) noexcept {
  if (this != &other) {
    Reset();
    registry_ = std::exchange(other.registry_, nullptr);
    id_ = other.id_;
  }
  return *this;
}

void Sampling::Reset() {
  if (registry_) std::exchange(registry_, nullptr)->Remove(id_);
}

MetricsRegistry& MetricsRegistry::Default() {
  static MetricsRegistry registry;
  return registry;
}

MetricsRegistry::Family& MetricsRegistry::FamilyLocked(const std::string& name, const std::string& help, Type type) {
  if (!ValidName(name, true)) throw std::invalid_argument("metric name not allowed: " + name);
  if (type == Type::Counter && (name.size() < 6 || name.compare(name.size() - 6, 6, "_total") != 0))
    throw std::invalid_argument("a counter's name ends in _total: " + name);
  auto [at, made] = families_.try_emplace(name, Family{type, help, {}, {}, {}});
  if (!made && at->second.type != type)
    throw std::invalid_argument("metric " + name + " is already a " + TypeName(at->second.type));
  return at->second;
}

Counter& MetricsRegistry::GetCounter(const std::string& name, const std::string& help, const Labels& labels) {
  std::string key = LabelText(labels);
  std::lock_guard lock(mutex_);
  auto& slot = FamilyLocked(name, help, Type::Counter).counters[key];
  if (!slot) slot = std::make_unique<Counter>();
  return *slot;
}

Gauge& MetricsRegistry::GetGauge(const std::string& name, const std::string& help, const Labels& labels) {
  std::string key = LabelText(labels);
  std::lock_guard lock(mutex_);
  auto& slot = FamilyLocked(name, help, Type::Gauge).gauges[key];
  if (!slot) slot = std::make_unique<Gauge>();
  return *slot;
}

Histogram& MetricsRegistry::GetHistogram(const std::string& name, const std::string& help, std::vector<double> bounds,
                                         const Labels& labels) {
  std::string key = LabelText(labels);
  std::lock_guard lock(mutex_);
  auto& slot = FamilyLocked(name, help, Type::Histogram).histograms[key];
  if (!slot) slot = std::make_unique<Histogram>(std::move(bounds));
  return *slot;
}

Sampling MetricsRegistry::Sample(const std::string& name, const std::string& help, const Labels& labels,
                                 std::function<double()> read) {
  std::string key = LabelText(labels);
  {
    std::lock_guard lock(mutex_);
    FamilyLocked(name, help, Type::Gauge);
  }
  std::lock_guard lock(samplersMutex_);
  std::uint64_t id = nextId_++;
  samplers_.push_back(Sampler{id, name, key, std::move(read)});
  return Sampling(this, id);
}

void MetricsRegistry::Remove(std::uint64_t id) {
  std::lock_guard lock(samplersMutex_);
  std::erase_if(samplers_, [id](const Sampler& s) { return s.id == id; });
}

MetricsRegistry::Samples MetricsRegistry::TakeSamples() const {
  Samples samples;
  std::lock_guard lock(samplersMutex_);
  for (const Sampler& s : samplers_) samples[s.name][s.labels] += s.read();
  return samples;
}

std::string MetricsRegistry::Render() const {
  Samples samples = TakeSamples();
  std::lock_guard lock(mutex_);
  std::string out;
  for (const auto& [name, family] : families_) {
    std::map<std::string, double> sampled = std::move(samples[name]);
    if (family.counters.empty() && family.gauges.empty() && family.histograms.empty() && sampled.empty()) continue;
    out += "# HELP " + name + " " + Escaped(family.help, false) + "\n";
    out += "# TYPE " + name + " " + TypeName(family.type) + "\n";
    for (const auto& [labels, counter] : family.counters)
      out += name + Braced(labels) + " " + std::to_string(counter->Value()) + "\n";
    for (const auto& [labels, gauge] : family.gauges) {
      double v = gauge->Value();
      if (auto s = sampled.find(labels); s != sampled.end()) {
        v += s->second;
        sampled.erase(s);
      }
      out += name + Braced(labels) + " " + Number(v) + "\n";
    }
    for (const auto& [labels, v] : sampled) out += name + Braced(labels) + " " + Number(v) + "\n";
    for (const auto& [labels, h] : family.histograms) {
      for (std::size_t i = 0; i < h->bounds().size(); ++i)
        out += name + "_bucket{" + With(labels, "le=\"" + Number(h->bounds()[i]) + "\"") + "} " +
               std::to_string(h->CountAtOrBelow(i)) + "\n";
      std::uint64_t count = h->CountAtOrBelow(h->bounds().size());
      out += name + "_bucket{" + With(labels, "le=\"+Inf\"") + "} " + std::to_string(count) + "\n";
      out += name + "_sum" + Braced(labels) + " " + Number(h->Sum()) + "\n";
      out += name + "_count" + Braced(labels) + " " + std::to_string(count) + "\n";
    }
  }
  return out;
}

double MetricsRegistry::Read(const std::string& name, const Labels& labels) const {
  std::string key = LabelText(labels);
  Samples samples = TakeSamples();
  std::lock_guard lock(mutex_);
  auto at = families_.find(name);
  if (at == families_.end()) return 0;
  const Family& family = at->second;
  if (auto c = family.counters.find(key); c != family.counters.end()) return double(c->second->Value());
  double v = samples[name][key];
  if (auto g = family.gauges.find(key); g != family.gauges.end()) v += g->second->Value();
  return v;
}

}  // namespace ludo::server::metrics
