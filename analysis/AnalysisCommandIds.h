#pragma once
// Command numbers of the spreadsheet analysis window's own menus, which the frame lists while the
// window is active and the window carries out.
namespace analysiscmd {

constexpr int ID_SAVE_SHEET = 32772;
constexpr int ID_SAVE_SHEET_AS = 32773;
constexpr int ID_ANALYZE_GOLF_BALL = 32784;

} // namespace analysiscmd
