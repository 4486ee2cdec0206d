// String-table ids through which failures travel (UM_ERROR's mp1).
#pragma once

enum MessageId : unsigned {
    MSG_NO_MEMORY = 901,          // not enough memory
    MSG_IMPOSSIBLE = 902,         // such a recoding is impossible
    MSG_USERCOD_OPEN = 903,       // USER.COD cannot be opened
    MSG_USERCOD_READ = 904,       // USER.COD cannot be read or is short
    MSG_TEMP_OPEN = 905,          // a temporary file cannot be opened
    MSG_TEMP_READ = 906,          // a temporary file cannot be read
    MSG_TEMP_WRITE = 907,         // a temporary file cannot be written
    MSG_CONFIG_OPEN = 908,        // VELMARO.CFG cannot be opened
    MSG_CONFIG_WRITE = 909,       // VELMARO.CFG cannot be written
};
