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
    MSG_EXTERNAL_TOO_LONG = 930,  // a temporary name or the parameters do not fit
    MSG_EXTERNAL_QUEUE = 931,     // the termination queue cannot be created
    MSG_EXTERNAL_EMPTY = 932,     // the outside program's output file is empty
    MSG_EXTERNAL_START = 933,     // the outside program cannot be started
};
