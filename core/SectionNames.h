#pragma once
// Section names of the binary data file beside a video. A list section (_LIST) holds counts and,
// when there are items, the item section of the same stem (_ITEMS) nested inside it. The global
// notes are the one section whose opening and closing names differ: the trailing mark is part of
// the name. The names of the analysis data-set blocks belong to the data-set code.
namespace SectionName {

// Notes.
inline constexpr char kFrameNotesList[] = "FRAMENOTES_LIST";
inline constexpr char kFrameNotesItems[] = "FRAMENOTES_ITEMS";
inline constexpr char kDataNotesList[] = "DATANOTES_LIST";
inline constexpr char kDataNotesItems[] = "DATANOTES_ITEMS";
inline constexpr char kGlobalNotesOpen[] = "GLOBALNOTES!";
inline constexpr char kGlobalNotesClose[] = "GLOBALNOTES?";

// Frame times.
inline constexpr char kTime[] = "TIME";
inline constexpr char kTimeTimes[] = "TIME_TIMES";
inline constexpr char kTimeTimesFirstFrame[] = "TIME_TIMES_FIRSTFRAME";
inline constexpr char kTimeTimesTriggerFrame[] = "TIME_TIMES_TRIGGERFRAME";

// Comment text.
inline constexpr char kTextComment[] = "TEXTCOMMENT";

// Motion-analysis data.
inline constexpr char kVideoPointsList[] = "VIDEOPOINTS_LIST";
inline constexpr char kVideoPointsItems[] = "VIDEOPOINTS_ITEMS";
inline constexpr char kVideoPoints10xItems[] = "VIDEOPOINTS10X_ITEMS";
inline constexpr char kVideoRegionsRectsList[] = "VIDEOREGIONS_RECTS_LIST";
inline constexpr char kVideoRegionsRectsItems[] = "VIDEOREGIONS_RECTS_ITEMS";
inline constexpr char kVideoRegionsLutList[] = "VIDEOREGIONS_LUT_LIST";
inline constexpr char kVideoRegionsLutItems[] = "VIDEOREGIONS_LUT_ITEMS";
inline constexpr char kVideoRegionsLutParam1List[] = "VIDEOREGIONS_LUTPARAM1_LIST";
inline constexpr char kVideoRegionsLutParam1Items[] = "VIDEOREGIONS_LUTPARAM1_ITEMS";

} // namespace SectionName
