#include "screen/messages.h"

#include "itinerary/listing_words.h"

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
    /* 19 */ LISTING_TO,         // itinerary/listing_words.h
    /* 20 */ LISTING_KILOMETER,  // itinerary/listing_words.h
    /* 21 */ LISTING_MILES,      // itinerary/listing_words.h
    /* 22 */ "Location",
    /* 23 */ "Yol ",
    /* 24 */ "Saat",
    /* 25 */ "K M..",
    /* 26 */ LISTING_TOTAL,        // itinerary/listing_words.h
    /* 27 */ LISTING_CUMULATIVE,   // itinerary/listing_words.h
    /* 28 */ LISTING_HEADING,      // itinerary/listing_words.h
    /* 29 */ LISTING_RULE,         // itinerary/listing_words.h
    /* 30 */ LISTING_ROUTE_FROM,   // itinerary/listing_words.h
    /* 31 */ LISTING_MAIN_ROUTE,   // itinerary/listing_words.h
    /* 32 */ LISTING_OTHER_ROUTE,  // itinerary/listing_words.h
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
