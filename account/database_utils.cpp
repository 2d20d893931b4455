/*
 * Gives the account code its digest, random keys, play-time text, lenient number parsing and scene
 * changes. The helpers keep no state of their own except the scene list, which is stored with the
 * current device. Loading a scene by number looks its name up in that list, so SetBuildScenes has
 * to be called first.
 */
#include "account/database_utils.h"

#include <charconv>
#include <cmath>

#include "platform/core/device.h"
#include "platform/text/format_text.h"
#include "protocol/digest.h"

namespace {
struct BuildSceneList {
  std::vector<std::string> scenes;
};
static_assert(zt_DataBaseUtils::kKeyAlphabet.size() == 62);
}  // namespace

std::string zt_DataBaseUtils::Md5Sum(std::string_view input) { return protocol::Md5Upper(input); }

std::string zt_DataBaseUtils::GenerateKey(int length) {
  std::string key;
  if (length <= 0) return key;
  platform::Random& random = platform::Device::Current().random();
  key.reserve(static_cast<std::size_t>(length));
  // The index must stay within 0 to 61, so this relies on Range leaving out its upper bound.
  for (int i = 0; i < length; ++i)
    key.push_back(kKeyAlphabet[static_cast<std::size_t>(random.Range(0, static_cast<int>(kKeyAlphabet.size())))]);
  return key;
}

std::string zt_DataBaseUtils::TimeFormat(float seconds) {
  // NaN and infinity count as 0, since converting them to an integer is undefined; a negative time
  // is shown by its size.
  const double total = std::isfinite(seconds) ? std::fabs(static_cast<double>(seconds)) : 0.0;
  const auto whole = static_cast<long long>(std::floor(total));
  // For 90061 seconds, 25 hours become 1 and 1501 minutes become 1, giving "01h:01m".
  const long long hours = (whole / 3600) % 24;
  const long long minutes = (whole / 60) % 60;
  return platform::Format("{0:D2}h:{1:D2}m", hours, minutes);
}

int zt_DataBaseUtils::ToInt(std::string_view str) {
  int value = 0;
  const char* first = str.data();
  const char* last = str.data() + str.size();
  // A leading "+" and surrounding blanks are accepted, as a lenient decimal parse does.
  while (first != last && (*first == ' ' || *first == '\t')) ++first;
  while (last != first && (last[-1] == ' ' || last[-1] == '\t' || last[-1] == '\r' || last[-1] == '\n')) --last;
  // from_chars reads a "-" itself but refuses a "+", so the plus is skipped by hand. "+-5" must
  // then be refused here, or it would be read as -5.
  bool signOk = true;
  if (first != last && *first == '+') {
    ++first;
    signOk = first != last && *first != '-';
  }
  auto [end, error] = std::from_chars(first, last, value);
  // The end test refuses trailing text such as "12a"; a number too large for int comes back as an
  // error.
  if (!signOk || first == last || error != std::errc() || end != last) {
    platform::Device::Current().log().Warning("Can't parse this string: " + std::string(str));
    return 0;
  }
  return value;
}

bool zt_DataBaseUtils::ContainsAny(std::string_view haystack, std::span<const std::string> needles) {
  for (const std::string& needle : needles)
    if (haystack.find(needle) != std::string_view::npos) return true;
  return false;
}

void zt_DataBaseUtils::LoadLevel(const std::string& scene) { platform::Device::Current().LoadScene(scene); }

void zt_DataBaseUtils::LoadLevel(int scene) {
  platform::Device& device = platform::Device::Current();
  const auto& scenes = BuildScenes();
  // The sign is tested first, as a negative number cast to size_t would become a huge index.
  if (scene < 0 || static_cast<std::size_t>(scene) >= scenes.size()) {
    device.log().Error("Scene number " + std::to_string(scene) + " cannot be loaded: the scene list has " +
                       std::to_string(scenes.size()) + " scenes.");
    return;
  }
  device.LoadScene(scenes[static_cast<std::size_t>(scene)]);
}

void zt_DataBaseUtils::SetBuildScenes(std::vector<std::string> scenes) {
  platform::Device::Current().State<BuildSceneList>().scenes = std::move(scenes);
}

const std::vector<std::string>& zt_DataBaseUtils::BuildScenes() {
  return platform::Device::Current().State<BuildSceneList>().scenes;
}
