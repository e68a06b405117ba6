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
inline constexpr const char* kOutlined = "アウトライン化終了";
// Ends the offset stage's lines in the log.
inline constexpr const char* kStageEnd = "";

// The corner listing's trace, one tag per arc by turning sense and whether the offset grew it.
inline constexpr const char* kArcCcwGrown = "2A";
inline constexpr const char* kArcCcwShrunk = "2B";
inline constexpr const char* kArcCwGrown = "2C";
inline constexpr const char* kArcCwShrunk = "2D";
// An arc followed by an arc, the number of their crossings, and how their join was made.
inline constexpr const char* kArcThenArc = "2E";
inline constexpr const char* kCrossingCount = "N=";
inline constexpr const char* kArcsCross = "D";
inline constexpr const char* kJoinAtEnd = "A";
inline constexpr const char* kJoinAtStart = "B";
inline constexpr const char* kJoinCircleAtStarts = "C1";
inline constexpr const char* kJoinCircleAtEnds = "C2";

// The corner resolution's trace: the kinds of the two segments that meet, after their index.
inline constexpr const char* kArcArc = ":A-A";
inline constexpr const char* kArcLine = ":A-L";
inline constexpr const char* kLineArc = ":L-A";
inline constexpr const char* kLineLine = ":L-L";

}  // namespace zelm::offset_text
