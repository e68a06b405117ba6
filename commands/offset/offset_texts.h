#pragma once
// Every text Z_ELMAR shows the user or writes to the development log, exactly as shown.

namespace zelm::offset_text {

// The sources are UTF-8 and so must be the program's narrow strings.
static_assert(sizeof("距") == 4, "narrow string literals must be UTF-8");

inline constexpr const char* kPickPrompt = "閉じたポリラインを指示 : ";
inline constexpr const char* kNotClosedMessage = "頂点数が2以下か、閉じていない";
inline constexpr const char* kCaption = "Z_ELMAR";

inline constexpr const char* kAcquired = "取得終了";
inline constexpr const char* kOffsetDone = "オフセット終了";
inline constexpr const char* kRadiiDone = "円弧半径の変更終了";
inline constexpr const char* kCornersDone = "オフセット処理終了";
inline constexpr const char* kPolylineListed = "LWP変換終了";
inline constexpr const char* kDuplicatesRemoved = "重複点削除終了";

}  // namespace zelm::offset_text
