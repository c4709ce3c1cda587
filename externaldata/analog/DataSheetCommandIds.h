#pragma once
// Command numbers of the data sheet window's saves, which the frame lists in its File menu while the
// window is active and the window carries out.
namespace datasheetcmd {

constexpr int ID_SAVE_DATA = 32772;
constexpr int ID_SAVE_DATA_AS = 32773;

} // namespace datasheetcmd
