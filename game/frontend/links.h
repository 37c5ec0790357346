#pragma once
// The outside pages the menu and the loading screen open. The addresses are settings in
// settings/links.json under the assets folder, read once.
#include <string>
#include <string_view>

namespace links {

inline constexpr std::string_view kMore = "more";      // the maker's page in the store
inline constexpr std::string_view kRateUs = "rateUs";  // this game's store page
inline constexpr std::string_view kPrivacy = "privacyPolicy";
inline constexpr std::string_view kCrossPromo1 = "crossPromo1";  // the maker's other games
inline constexpr std::string_view kCrossPromo2 = "crossPromo2";

/// The address stored under `key`, or "" (with a log line) when there is none.
std::string Address(std::string_view key);
/// Hands the address to the platform's opener as one argument; false when there is no address
/// or no opener could take it.
bool Open(std::string_view key);
/// Forgets the addresses read so far (tests that change the assets folder).
void Reload();

}  // namespace links
