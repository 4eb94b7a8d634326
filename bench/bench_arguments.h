// The command line of the benchmarks: options with a value each
// ("--count 100"), every one of them named in advance. One parser for all
// the benchmark programs.
#pragma once

#include <charconv>
#include <cstdio>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tessarion::bench {

class Arguments {
 public:
  // Reads argv[1..]: pairs of an option of `options` and its value; an
  // option may come more than once. `usage` is the usage text.
  Arguments(int argc, char** argv, std::initializer_list<std::string_view> options,
            std::string usage)
      : usage_(std::move(usage)) {
    for (std::string_view option : options) values_[std::string(option)];
    for (int i = 1; i < argc; ++i) {
      const auto found = values_.find(std::string_view(argv[i]));
      if (found == values_.end() || i + 1 >= argc) {
        ok_ = false;
        return;
      }
      found->second.emplace_back(argv[++i]);
    }
  }

  // False when an option was unknown, had no value, or a number was bad.
  bool Ok() const { return ok_; }
  // Writes the usage text to standard error; the exit status of a usage
  // error, 2.
  int Usage() const {
    std::fprintf(stderr, "%s\n", usage_.c_str());
    return 2;
  }

  bool Has(std::string_view option) const { return !All(option).empty(); }
  // Every value of the option, in the order given.
  const std::vector<std::string>& All(std::string_view option) const {
    return values_.find(option)->second;
  }
  // The last value of the option, or `fallback`.
  std::string Text(std::string_view option, std::string fallback = {}) const {
    const std::vector<std::string>& all = All(option);
    return all.empty() ? fallback : all.back();
  }
  // The last value as a whole number of at least `least`, or `fallback`;
  // anything else makes Ok() false.
  long long Number(std::string_view option, long long fallback, long long least = 0) {
    const std::vector<std::string>& all = All(option);
    if (all.empty()) return fallback;
    return Parsed(all.back(), least);
  }
  // Every value as such a number.
  std::vector<long long> Numbers(std::string_view option, long long least = 0) {
    std::vector<long long> numbers;
    for (const std::string& value : All(option)) numbers.push_back(Parsed(value, least));
    return numbers;
  }

 private:
  long long Parsed(const std::string& text, long long least) {
    long long number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size() || number < least) ok_ = false;
    return number;
  }

  std::string usage_;
  std::map<std::string, std::vector<std::string>, std::less<>> values_;
  bool ok_ = true;
};

}  // namespace tessarion::bench
