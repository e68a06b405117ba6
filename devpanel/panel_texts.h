/*
 * Holds the panel's fixed UTF-8 texts: prompts passed to the CAD's GetPoint, GetCorner and
 * GetEntity, messages for the message box, labels for Memo1, and fragments typed into the CAD
 * command line. Every text is a compile-time constant pointer that callers join with std::string
 * and numbers. Command fragments end in "\r" where the command line needs Enter, and in a space
 * where a point or number is appended next.
 */
#pragma once
// The fixed texts of the development panel, exactly as shown or typed.

namespace zelm::panel_text {

// One CJK character is three bytes in UTF-8, plus the terminator, which makes four; under any
// other narrow execution character set the build stops here instead of sending wrongly encoded
// prompts.
static_assert(sizeof("点") == 4, "narrow string literals must be UTF-8");

inline constexpr const char* kIndicatePoint = "座標を指示 : ";
inline constexpr const char* kIndicateShape = "図形を指示 : ";
inline constexpr const char* kFenceFirst = "フェンス選択の１点目を指示 : ";
inline constexpr const char* kFenceSecond = "フェンス選択の２点目を指示 : ";
inline constexpr const char* kCornerFirst = "コーナーの１点目を指示 : ";
inline constexpr const char* kCornerSecond = "コーナーのの２点目を指示 : ";
inline constexpr const char* kRectangleShape = "矩形を作成する図形を指示 : ";
// Looked for in the executable's folder by OpenAndClose.
inline constexpr const char* kDrawingName = "test1.dwg";
// NamedSelectionSet reuses the selection set of this name if one exists, and adds it otherwise.
inline constexpr const char* kNamedSet = "ZELM00";
// Shown with the path appended when IsTypablePath refuses the path.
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

// Button17 and Button20 show this for open polylines or too few vertices; Button18 uses kNotClosed
// for an open polyline instead.
inline constexpr const char* kTooFewOrOpen = "頂点数が3以下か、閉じていない";
inline constexpr const char* kOutlineFailed = "輪郭の作成に失敗しました.";
// Around the number of arc-to-arc corners the offset left open.
inline constexpr const char* kUnfilledJoinsBefore = "円弧-円弧間が補完されていないところが ";
inline constexpr const char* kUnfilledJoinsAfter = " 箇所あります．";
// Filled by the two-double Format, three decimals each.
inline constexpr const char* kAngleDistanceFormat = "ang=%.3f, dist= %.3f";

// Log lines; a number or a name follows those that end in "=" or " = ".
inline constexpr const char* kApplicationCaption = "app.Caption = ";
inline constexpr const char* kApplicationName = "app.Name = ";
inline constexpr const char* kApplicationFullName = "app.FullName = ";
inline constexpr const char* kDocumentName = "doc.Name = ";
inline constexpr const char* kDocumentFullName = "doc.FullName = ";
inline constexpr const char* kDocumentCount = "docs.Count = ";
inline constexpr const char* kDocumentItemBefore = "docs,Item(";
inline constexpr const char* kDocumentItemAfter = ") = ";
inline constexpr const char* kOutside = "Outside";
inline constexpr const char* kInside = "Inside";
inline constexpr const char* kArcCount = "Arcs=";
inline constexpr const char* kLineCount = "Lines=";
inline constexpr const char* kCountBound = "cBnd=";
inline constexpr const char* kHighBound = "hBnd=";
// Unlike the other bounds, this label already carries its number.
inline constexpr const char* kLowBoundZero = "lBnd=0";
inline constexpr const char* kLinesMade = "MakeLinesEnd";
inline constexpr const char* kArcsMade = "MakeArcsEnd";
// The caption while crossings are cut, before the pass number.
inline constexpr const char* kCuttingPass = "Try=";

// Typed into the CAD's command line; points and numbers go between the parts.
inline constexpr const char* kZoomAll = "ZOOM ALL\r";
// Each trailing "\r" acts as Enter on the command line.
inline constexpr const char* kIdentify = "ID\r";
// The path goes between these two parts, so a quote inside it would close the string;
// IsTypablePath guards this.
inline constexpr const char* kOpenBefore = "open \"";
inline constexpr const char* kOpenAfter = "\"\r";
// The "none " object-snap override comes before the first corner's coordinates, and kNoSnap before
// the second, so running snaps cannot move the typed corners.
inline constexpr const char* kRectangleFirstCorner = "_RECTANG\rnone ";
inline constexpr const char* kNoSnap = "none ";
// The circle's handle goes between the parts; the trailing (princ) keeps the call's return value
// off the command line.
inline constexpr const char* kLispCallBefore = "(func_xx ";
inline constexpr const char* kLispCallAfter = ")(princ)";
inline constexpr const char* kCircleCommand = "circle ";
// Fixed radius typed for the crossing markers.
inline constexpr const char* kMarkerRadius = "2.5 ";
inline constexpr const char* kLineCommand = "LINE ";
inline constexpr const char* kArcByCenter = "ARC c ";
// Used in order: kJoinSetNew starts an empty set ss, kJoinSetAddLast adds the newest entity after
// each piece, then echo off, join when ss is non-empty, echo on.
inline constexpr const char* kJoinSetNew = "(setq ss (ssadd))(princ)\r";
inline constexpr const char* kJoinSetAddLast = "(setq ss (ssadd (entlast) ss))(princ)\r";
inline constexpr const char* kEchoOff = "(setvar \"CMDECHO\" 0)(princ)\r";
inline constexpr const char* kJoinSet = "(if (> (sslength ss) 0)(command \"_JOIN\" ss \"\"))(princ)\r";
inline constexpr const char* kEchoOn = "(setvar \"CMDECHO\" 1)(princ)\r";

}  // namespace zelm::panel_text
