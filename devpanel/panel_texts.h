#pragma once
// The fixed texts of the development panel, exactly as shown or typed.

namespace zelm::panel_text {

static_assert(sizeof("点") == 4, "narrow string literals must be UTF-8");

inline constexpr const char* kIndicatePoint = "座標を指示 : ";
inline constexpr const char* kIndicateShape = "図形を指示 : ";
inline constexpr const char* kFenceFirst = "フェンス選択の１点目を指示 : ";
inline constexpr const char* kFenceSecond = "フェンス選択の２点目を指示 : ";
inline constexpr const char* kCornerFirst = "コーナーの１点目を指示 : ";
inline constexpr const char* kCornerSecond = "コーナーのの２点目を指示 : ";
inline constexpr const char* kRectangleShape = "矩形を作成する図形を指示 : ";
inline constexpr const char* kDrawingName = "test1.dwg";
inline constexpr const char* kNamedSet = "ZELM00";
inline constexpr const char* kUntypablePath =
    "図面のパスに二重引用符か制御文字が含まれているため、コマンドラインで開けません: ";

inline constexpr const char* kFirstPoint = "１点目を指示 : ";
inline constexpr const char* kSecondPoint = "２点目を指示 : ";
inline constexpr const char* kIndicatePolyline = "ポリラインを指示 : ";
inline constexpr const char* kNotClosed = "閉じていない";
inline constexpr const char* kRegionPoint = "領域内判断の点を指示 : ";
inline constexpr const char* kCircleOrArc = "円、円弧を指示 : ";
inline constexpr const char* kArc = "円弧を指示 : ";
inline constexpr const char* kPoint1 = "1点目を指示 : ";
inline constexpr const char* kPoint2 = "2点目を指示 : ";
inline constexpr const char* kPoint3 = "3点目を指示 : ";

inline constexpr const char* kTooFewOrOpen = "頂点数が3以下か、閉じていない";
inline constexpr const char* kOutlineFailed = "輪郭の作成に失敗しました.";

}  // namespace zelm::panel_text
