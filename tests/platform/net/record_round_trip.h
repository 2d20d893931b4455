#pragma once
// Checks shared by the round-trip tests of every family of message records: a record survives its
// own encoding, and each field refuses a value of the wrong type by name.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/net/message_record.h"

namespace record_test {

template <platform::net::RemoteCallRecord R>
void ExpectRoundTrip(const R& record) {
  SCOPED_TRACE(std::string(R::kName));
  std::string error;
  if constexpr (platform::net::EventRecord<R>) {
    const auto back = platform::net::DecodeTable<R>(platform::net::EncodeTable(record), error);
    ASSERT_TRUE(back) << error;
    EXPECT_TRUE(platform::net::SameFields(record, *back));
    EXPECT_EQ(platform::net::EncodeTable(*back), platform::net::EncodeTable(record));
  } else {
    const auto back = platform::net::DecodeArgs<R>(platform::net::EncodeArgs(record), error);
    ASSERT_TRUE(back) << error;
    EXPECT_TRUE(platform::net::SameFields(record, *back));
    EXPECT_EQ(platform::net::EncodeArgs(*back), platform::net::EncodeArgs(record));
  }
}

template <platform::net::RemoteCallRecord R>
std::vector<std::string> FieldNames() {
  std::vector<std::string> names;
  std::apply([&](const auto&... field) { (names.emplace_back(field.name), ...); }, R::Fields());
  return names;
}

// A remote call with a missing or an extra argument, or any one argument of the wrong type, is
// refused with an error that names the record and the argument. `good` must be a valid record.
template <platform::net::RemoteCallRecord R>
void ExpectEveryArgumentChecked(const R& good) {
  SCOPED_TRACE(std::string(R::kName));
  const platform::net::ValueList args = platform::net::EncodeArgs(good);
  std::string error;
  auto shorter = args;
  if (!shorter.empty()) shorter.pop_back();
  auto longer = args;
  longer.emplace_back(1);
  for (const auto& wrongCount : {shorter, longer}) {
    if (wrongCount.size() == args.size()) continue;
    EXPECT_FALSE(platform::net::DecodeArgs<R>(wrongCount, error));
    EXPECT_NE(error.find(std::string(R::kName) + ": expected"), std::string::npos) << error;
  }
  const std::vector<std::string> names = FieldNames<R>();
  for (std::size_t i = 0; i < args.size(); ++i) {
    auto broken = args;
    // A table is what no plain field holds.
    broken[i] = platform::net::Value(platform::net::Table{});
    error.clear();
    EXPECT_FALSE(platform::net::DecodeArgs<R>(broken, error)) << "argument " << i;
    EXPECT_NE(error.find("'" + names[i] + "'"), std::string::npos) << error;
  }
}

// Decoding each argument list fails with an error containing its fragment.
template <platform::net::RemoteCallRecord R>
void ExpectRefused(const std::vector<std::pair<platform::net::ValueList, std::string>>& cases) {
  for (const auto& [args, fragment] : cases) {
    std::string error;
    EXPECT_FALSE(platform::net::DecodeArgs<R>(args, error)) << R::kName << " accepted a case for " << fragment;
    EXPECT_NE(error.find(fragment), std::string::npos) << error;
  }
}

}  // namespace record_test
