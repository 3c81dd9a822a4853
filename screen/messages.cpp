#include "screen/messages.h"

namespace tarvik {

const char yesKey = 'Y';

namespace {
const char* const MESSAGE_TEXTS[MESSAGE_COUNT] = {
    /*  0 */ "Tarvik  -  Turkiye yol planlayicisi",
    /*  1 */ "Initialising ...",
    /*  2 */ "%0.0sF4=Baska guzergah...  F5=%s  F7=Print  F8=File",
    /*  3 */ "Her iki merkezi yaz..  Esc=Dur.",
    /*  4 */ "Bir tusabas ...",
    /*  5 */ "Cikmakmi istiyorsun? (Y/N)",
    /*  6 */ "Calculating a route ...",
    /*  7 */ "Printing ...",
    /*  8 */ "Alternative %d",
    /*  9 */ " Filename:  ",
    /* 10 */ "Writing file ...",
    /* 11 */ "Demonstration",
    /* 12 */ "Short",
    /* 13 */ "Medium",
    /* 14 */ "Long",
    /* 15 */ "Cikisagore",
    /* 16 */ "Normal",
    /* 17 */ "From",
    /* 18 */ "To",
    /* 19 */ "to",
    /* 20 */ "kilometer",
    /* 21 */ "miles",
    /* 22 */ "Location",
    /* 23 */ "Yol ",
    /* 24 */ "Saat",
    /* 25 */ "K M..",
    /* 26 */ "Toplm",
    /* 27 */ "                                                                Cikisagore\n",
    /* 28 */ "Duraklar                    Yol              Saat   K M..     Time   Dist.\n",
    /* 29 */ "--------------------------- ------------ -------- ------- -------- -------\n",
    /* 30 */ "Route description from",
    /* 31 */ "Asil Guzergah",
    /* 32 */ "Diger Guzergah   ",
    /* 33 */ "Can not find the font file (%s).",
    /* 34 */ "Can not initialise a grahics screen mode.",
    /* 35 */ "Can not read the road network from '%s'.",
    /* 36 */ "",
    /* 37 */ "Insufficient memory, need %ld more bytes.",
    /* 38 */ "Su an gosterdigim en iyi g\x81zergah.. Bir tus Bas",
    /* 39 */ "The location '%s' can not be reached.",
    /* 40 */ "The printer does not react.",
    /* 41 */ "Can not open the file '%s'.",
    /* 42 */ "Unknown error.",
};
}  // namespace

const MessageTable MESSAGES = {MESSAGE_TEXTS};

}  // namespace tarvik
