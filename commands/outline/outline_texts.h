#pragma once
// Every text OUTLINE and OUTLINE-2 show the user or hand the CAD, exactly as shown.

#include <cmath>
#include <cstdio>
#include <string>

namespace zelm {

// The sources are UTF-8 and so must be the program's narrow strings.
static_assert(sizeof("図") == 4, "narrow string literals must be UTF-8");

// The selection set both commands fill and delete again; one of that name left behind is reused.
inline constexpr const char* kOutlineSelectionSet = "ssKage";

// The texts OUTLINE-2 shows. The last three refuse work that cannot be done: a division
// angle that is no positive number, before any work; one whose chords would not fit in
// memory, before any work; crossings that cut the segments into more pieces than memory
// holds, when the cutting finds them. The last two name the figures.
namespace outline2_text {
inline constexpr const char* kSelectPrompt = "図形を選択して下さい.\r\n";
inline constexpr const char* kSelectionFailed = "選択処理失敗";
inline constexpr const char* kNothingSelected = "何も選択されませんでした.\r\n";
inline constexpr const char* kSelected = "図形が選択されました.\r\n";
inline constexpr const char* kTraceFailed = "輪郭線分の作成に失敗しました．";
inline constexpr const char* kAngleNotPositive = "分割角度には0より大きい数値を入力して下さい．";

// A number in the texts: rounded up, digits alone.
inline std::string WholeNumber(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.0f", std::ceil(value));
  return text;
}
// An estimate: "約" and the number with `unit`; beyond a trillion (a division angle of
// practically zero) "1兆" with `unit` and "以上".
inline std::string Estimate(double value, const char* unit) {
  if (!(value < 1e12)) return std::string("1兆") + unit + "以上";
  return "約" + WholeNumber(value) + unit;
}

inline std::string AngleTooSmall(double segments, double megabytes, double limitMegabytes) {
  return "分割角度が小さすぎます．線分が" + Estimate(segments, "本") + "，必要なメモリが" + Estimate(megabytes, "MB") +
         "になり，上限の" + WholeNumber(limitMegabytes) + "MBを超えるため処理できません．分割角度を大きくして下さい．";
}
inline std::string TooManyCrossings(double pieces, double limitMegabytes) {
  return "交点が多すぎます．切り分けた線分が" + WholeNumber(pieces) + "本を超え，上限の" + WholeNumber(limitMegabytes) +
         "MBのメモリに収まらないため処理を中止しました．";
}
}  // namespace outline2_text

}  // namespace zelm
