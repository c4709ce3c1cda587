#pragma once
// nettle (MD5 and DES of old enciphered frames, PBKDF2 of the title password), reached through a
// table of its functions loaded by the first frame deciphered or password checked: a start of the
// program loads none of it. nettle's headers name its functions through macros, so the table
// uses the names the library exports.
#include "platform/util/LibraryTable.h"

#include <QString>

#include <nettle/des.h>
#include <nettle/md5.h>
#include <nettle/memops.h>
#include <nettle/pbkdf2.h>

#define TAVRO_NETTLE_FUNCTIONS(X)                                                                                      \
    X(nettle_des_decrypt)                                                                                              \
    X(nettle_des_encrypt)                                                                                              \
    X(nettle_des_set_key)                                                                                              \
    X(nettle_md5_digest)                                                                                               \
    X(nettle_md5_init)                                                                                                 \
    X(nettle_md5_update)                                                                                               \
    X(nettle_memeql_sec)                                                                                               \
    X(nettle_pbkdf2_hmac_sha256)

namespace fw {

struct NettleLibrary {
    TAVRO_NETTLE_FUNCTIONS(TAVRO_LIBRARY_MEMBER)
};

// The table, loaded by the first call (thread-safe); null with the reason in *error when the
// library or one of its functions cannot be found.
const NettleLibrary* nettleLibrary(QString* error = nullptr);

} // namespace fw
