#pragma once
// One program's options as a table: each row names the option, its values and its help, and says
// what it does to the program's settings (`T`) and what it refuses. The parser, the --help text,
// a settings file and the list of effective settings all read the same rows, so an option is
// declared once. Checks of one option live in its row; checks of a combination live apart, in the
// program, after parsing.
#include <functional>
#include <string>
#include <vector>

#include "options/OptionText.h"

namespace options {

template <class T>
struct Option {
  using Apply = std::function<std::string(T&, const std::vector<std::string>&)>;
  using Show = std::function<std::string(const T&)>;
  Option(std::string name_, std::vector<std::string> values_, std::string help_, int group_, Apply apply_,
         Show show_ = nullptr, bool inFile_ = true, bool repeatable_ = false)
      : name(std::move(name_)),
        values(std::move(values_)),
        help(std::move(help_)),
        group(group_),
        apply(std::move(apply_)),
        show(std::move(show_)),
        inFile(inFile_),
        repeatable(repeatable_) {}

  std::string name;                 ///< "--port"
  std::vector<std::string> values;  ///< the names of its values: none (a switch), one or more
  std::string help;
  int group;  ///< its group in the help text
  /// Sets what the values say; empty when understood, else what was wrong and what is wanted.
  Apply apply;
  /// The effective value as a settings file writes it (a secret as "(set)"); an empty text when it
  /// is not set (the default holds); none: not a setting that is shown (an action like --help).
  Show show;
  /// Whether a settings file may give it (its key is the name without the dashes).
  bool inFile;
  /// Whether it may be given more than once, each adding a value.
  bool repeatable;

  std::string Key() const { return name.rfind("--", 0) == 0 ? name.substr(2) : name; }
};

template <class T>
class OptionTable {
 public:
  OptionTable(std::string program, std::vector<std::string> groupTitles, std::vector<Option<T>> rows)
      : program_(std::move(program)), groupTitles_(std::move(groupTitles)), rows_(std::move(rows)) {}

  const std::vector<Option<T>>& rows() const { return rows_; }
  const Option<T>* Find(const std::string& name) const {
    for (const Option<T>& row : rows_)
      if (row.name == name) return &row;
    return nullptr;
  }
  const Option<T>* FindKey(const std::string& key) const {
    for (const Option<T>& row : rows_)
      if (row.Key() == key) return &row;
    return nullptr;
  }

  /// Reads the arguments into `target`, in order (a later one wins). Empty when all were
  /// understood, else the first fault. `used` (when given) collects the names read.
  std::string Parse(const std::vector<std::string>& args, T& target, std::vector<std::string>* used = nullptr) const {
    for (std::size_t i = 0; i < args.size(); ++i) {
      const std::string name = args[i] == "-h" ? "--help" : args[i];
      const Option<T>* row = Find(name);
      if (row == nullptr) return "unknown option " + Quoted(args[i]);
      if (args.size() - i - 1 < row->values.size()) {
        std::string wanted;
        for (const std::string& v : row->values) wanted += (wanted.empty() ? "" : " and ") + v;
        return name + " needs " + wanted;
      }
      std::vector<std::string> values(args.begin() + long(i) + 1, args.begin() + long(i + 1 + row->values.size()));
      i += row->values.size();
      if (std::string error = row->apply(target, values); !error.empty()) return error;
      if (used) used->push_back(name);
    }
    return {};
  }

  /// The --help text: the usage line(s), then every option by group.
  std::string Help(const std::string& usage) const {
    std::vector<HelpRow> help;
    for (const Option<T>& row : rows_) {
      std::string left = row.name;
      for (const std::string& v : row.values) left += " " + v;
      help.push_back({row.group, left, row.repeatable ? row.help + " (repeatable)" : row.help});
    }
    return LayOutHelp(usage, groupTitles_, help);
  }

  /// Every shown setting as "key = value" lines, in the table's order; one not set as a comment,
  /// so that the text reads back as a settings file.
  std::string Show(const T& target) const {
    std::string text;
    for (const Option<T>& row : rows_) {
      if (!row.show) continue;
      std::string value = row.show(target);
      text += value.empty() ? "# " + row.Key() + " (not set)\n" : row.Key() + " = " + value + "\n";
    }
    return text;
  }

  const std::string& program() const { return program_; }

 private:
  std::string program_;
  std::vector<std::string> groupTitles_;
  std::vector<Option<T>> rows_;
};

// ---------------------------------------------------------------- rows for the common kinds

/// A quoted text as a settings file writes it.
inline std::string ShownText(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

/// A number as the help and the settings write it (no trailing zeros).
inline std::string Shown(double n) {
  std::string s = std::to_string(n);
  while (s.find('.') != std::string::npos && (s.back() == '0' || s.back() == '.')) {
    bool dot = s.back() == '.';
    s.pop_back();
    if (dot) break;
  }
  return s;
}

/// A whole number from `min` to `max`, kept where `at` says (`at(t)` gives an int& for a T& or a
/// const T&); `unsetBelowMin`: a value below the least (the default 0) shows as not set.
template <class T, class At>
Option<T> IntAt(std::string name, std::string value, std::string help, At at, int min, int max, int group = 0,
                bool unsetBelowMin = false) {
  std::string flag = name;
  return Option<T>(
      std::move(name), {std::move(value)}, std::move(help), group,
      [at, min, max, flag](T& t, const std::vector<std::string>& v) -> std::string {
        int n = 0;
        if (!ToInt(v[0], n) || n < min || n > max)
          return flag + " takes a whole number from " + std::to_string(min) + " to " + std::to_string(max) + ", not " +
                 Quoted(v[0]);
        at(t) = n;
        return {};
      },
      [at, min, unsetBelowMin](const T& t) {
        return unsetBelowMin && at(t) < min ? std::string() : std::to_string(at(t));
      });
}

/// A whole number from `min` to `max` in a field of T.
template <class T>
Option<T> Int(std::string name, std::string value, std::string help, int T::*field, int min, int max, int group = 0,
              bool unsetBelowMin = false) {
  return IntAt<T>(
      std::move(name), std::move(value), std::move(help), [field](auto& t) -> auto& { return t.*field; }, min, max,
      group, unsetBelowMin);
}

/// A number above `above` and at most `max`, kept where `at` says.
template <class T, class At>
Option<T> NumberAt(std::string name, std::string value, std::string help, At at, double above, double max,
                   int group = 0) {
  std::string flag = name;
  return Option<T>(
      std::move(name), {std::move(value)}, std::move(help), group,
      [at, above, max, flag](T& t, const std::vector<std::string>& v) -> std::string {
        double n = 0;
        if (!ToNumber(v[0], n) || n <= above || n > max)
          return flag + " takes a number above " + Shown(above) + " and at most " + Shown(max) + ", not " +
                 Quoted(v[0]);
        at(t) = n;
        return {};
      },
      [at](const T& t) { return Shown(at(t)); });
}

/// A number above `above` and at most `max` in a field of T.
template <class T>
Option<T> Number(std::string name, std::string value, std::string help, double T::*field, double above, double max,
                 int group = 0) {
  return NumberAt<T>(
      std::move(name), std::move(value), std::move(help), [field](auto& t) -> auto& { return t.*field; }, above, max,
      group);
}

/// A text kept where `at` says; an empty one is refused unless `mayBeEmpty`.
template <class T, class At>
Option<T> TextAt(std::string name, std::string value, std::string help, At at, int group = 0, bool mayBeEmpty = false) {
  std::string flag = name, what = value;
  return Option<T>(
      std::move(name), {std::move(value)}, std::move(help), group,
      [at, flag, what, mayBeEmpty](T& t, const std::vector<std::string>& v) -> std::string {
        if (v[0].empty() && !mayBeEmpty) return flag + " takes " + what + ", not an empty text";
        at(t) = v[0];
        return {};
      },
      [at](const T& t) { return at(t).empty() ? std::string() : ShownText(at(t)); });
}

/// A text in a field of T; an empty one is refused unless `mayBeEmpty`.
template <class T>
Option<T> Text(std::string name, std::string value, std::string help, std::string T::*field, int group = 0,
               bool mayBeEmpty = false) {
  return TextAt<T>(
      std::move(name), std::move(value), std::move(help), [field](auto& t) -> auto& { return t.*field; }, group,
      mayBeEmpty);
}

/// An on/off switch kept where `at` says.
template <class T, class At>
Option<T> SwitchAt(std::string name, std::string help, At at, int group = 0) {
  return Option<T>(
      std::move(name), {}, std::move(help), group,
      [at](T& t, const std::vector<std::string>&) -> std::string {
        at(t) = true;
        return {};
      },
      [at](const T& t) { return std::string(at(t) ? "true" : "false"); });
}

/// An on/off switch without a value, in a field of T.
template <class T>
Option<T> Switch(std::string name, std::string help, bool T::*field, int group = 0) {
  return SwitchAt<T>(
      std::move(name), std::move(help), [field](auto& t) -> auto& { return t.*field; }, group);
}

}  // namespace options
