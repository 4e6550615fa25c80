#pragma once
// The numbers of the program's commands and status-bar panes, shared by the frame, the views,
// the menus and the status bar.
namespace kestrel::CommandId {

// File
inline constexpr unsigned kFileNew = 57600;
inline constexpr unsigned kFileOpen = 57601;
inline constexpr unsigned kFilePrintSetup = 57606;
inline constexpr unsigned kFileRecentFile = 57616;
inline constexpr unsigned kAppAbout = 57664;
inline constexpr unsigned kAppExit = 57665;

// Home
inline constexpr unsigned kConnect = 32798;
inline constexpr unsigned kCloseConnection = 32799;
inline constexpr unsigned kDemodEnable = 32824;
inline constexpr unsigned kFullScreen = 32787;
inline constexpr unsigned kRestart = 32822;
inline constexpr unsigned kShowMain = 32820;
inline constexpr unsigned kEnhanced = 32786;

// Tools and Help
inline constexpr unsigned kScreenCapture = 32812;
inline constexpr unsigned kBrowseRegistry = 32817;
inline constexpr unsigned kBrowseUserFiles = 32819;
inline constexpr unsigned kBrowseScreenCaptures = 32818;
inline constexpr unsigned kHighQuality = 32821;
inline constexpr unsigned kHomePage = 32789;
inline constexpr unsigned kSupportPage = 32816;

// The log window's toolbar
inline constexpr unsigned kLogErase = 32825;
inline constexpr unsigned kLogViewAsText = 32826;

// Status-bar panes, left to right after the message pane
inline constexpr unsigned kPaneFftSize = 32791;
inline constexpr unsigned kPaneResBw = 32793;
inline constexpr unsigned kPaneCpu = 32794;
inline constexpr unsigned kPaneCpuBar = 32802;
inline constexpr unsigned kPaneConnected = 32790;
inline constexpr unsigned kPaneListening = 32792;

}  // namespace kestrel::CommandId
