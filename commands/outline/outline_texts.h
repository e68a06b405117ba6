#pragma once
// Every text OUTLINE and OUTLINE-2 show the user or hand the CAD, exactly as shown.

namespace zelm {

// The sources are UTF-8 and so must be the program's narrow strings.
static_assert(sizeof("図") == 4, "narrow string literals must be UTF-8");

// The selection set both commands fill and delete again; one of that name left behind is reused.
inline constexpr const char* kOutlineSelectionSet = "ssKage";

// The texts OUTLINE-2 shows. The last two refuse a division angle before any work.
namespace outline2_text {
inline constexpr const char* kSelectPrompt = "図形を選択して下さい.\r\n";
inline constexpr const char* kSelectionFailed = "選択処理失敗";
inline constexpr const char* kNothingSelected = "何も選択されませんでした.\r\n";
inline constexpr const char* kSelected = "図形が選択されました.\r\n";
inline constexpr const char* kTraceFailed = "輪郭線分の作成に失敗しました．";
inline constexpr const char* kAngleNotPositive = "分割角度には0より大きい数値を入力して下さい．";
inline constexpr const char* kAngleTooSmall = "分割角度が小さすぎます．線分が多くなりすぎるため処理できません．";
}  // namespace outline2_text

}  // namespace zelm
