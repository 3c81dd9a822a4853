// The words of the route listing, as the listing file holds them (ASCII). The program's message
// table (screen/messages) lists the same texts under their message numbers.
#pragma once

namespace tarvik {

inline constexpr char LISTING_TO[] = "to";
inline constexpr char LISTING_KILOMETER[] = "kilometer";
inline constexpr char LISTING_MILES[] = "miles";
inline constexpr char LISTING_TOTAL[] = "Toplm";
inline constexpr char LISTING_CUMULATIVE[] =
    "                                                                Cikisagore\n";
inline constexpr char LISTING_HEADING[] =
    "Duraklar                    Yol              Saat   K M..     Time   Dist.\n";
inline constexpr char LISTING_RULE[] = "--------------------------- ------------ -------- ------- -------- -------\n";
inline constexpr char LISTING_ROUTE_FROM[] = "Route description from";
inline constexpr char LISTING_MAIN_ROUTE[] = "Asil Guzergah";
inline constexpr char LISTING_OTHER_ROUTE[] = "Diger Guzergah   ";

}  // namespace tarvik
