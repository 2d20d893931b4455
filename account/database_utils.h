#pragma once
// zt_DataBaseUtils: the small helpers every request of the account client uses.
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct zt_DataBaseUtils {
  // MD5 of the text as 7-bit ASCII (every other character as "?"), 32 upper-case digits.
  static std::string Md5Sum(std::string_view input);
  // `length` characters drawn from the device's random source; empty for 0 or less.
  static std::string GenerateKey(int length);
  // "01h:02m" for 3725 seconds; whole days are not shown.
  static std::string TimeFormat(float seconds);
  // Decimal integer, or 0 with a warning naming the text.
  static int ToInt(std::string_view str);
  static bool ContainsAny(std::string_view haystack, std::span<const std::string> needles);
  // Replaces the current scene at the end of the frame.
  static void LoadLevel(const std::string& scene);
  // By position in the game's scene list (0 is the first scene, where a player signs in).
  static void LoadLevel(int scene);

  // The game's scene list, the order in which scenes are numbered, per device.
  static void SetBuildScenes(std::vector<std::string> scenes);
  static const std::vector<std::string>& BuildScenes();

  // The 62 characters GenerateKey draws from, as the game has always written them.
  static constexpr std::string_view kKeyAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcdefghlmnopqrustowuvwxyz";
};
