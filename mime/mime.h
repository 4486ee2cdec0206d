// The transfer encodings: UUencode, Base64 and Quoted-printable.
//
// Every routine reads a NUL-terminated text and writes a NUL-terminated text.
// Decoders run in place (out == text); encoders find their input at the tail
// of their own output buffer and write from its start, so each reads its
// input front to back and reads every group before writing its output.
// None of them reads past the input's NUL or writes past its own NUL.
#pragma once
#include <cstddef>

// UUencode data lines: a length character, then groups of four characters
// for three bytes; 0 is written as the grave accent; closed by a lone grave.
// A text that ends inside a group, or right after a length character, still
// gives that group, the missing characters read as NULs: in place the output
// may then end up to two bytes past the input's NUL (BUF_INPLACE has room).
void UuEncodeGroup(const char *pSource, char *pDest);
void UuDecodeGroup(const char *pSource, char *pDest, long k);
void UuEncode(const char *pszText, char *pszOut);
void UuDecode(const char *pszText, char *pszOut);

// Base64 lines of 76 characters; a text whose length is a multiple of three
// ends in "===", and an empty text encodes as CR LF alone.
extern const char szBase64Alphabet[65];
extern const char szBase64Trailer[4];
int Base64Index(unsigned char b);  // 0..63, or 64 outside the alphabet
void Base64EncodeGroup(long k, const char *pSource, char *pDest);
void Base64DecodeGroup(long k, const char *pSource, char *pDest);
void Base64Encode(const char *pszText, char *pszOut);
void Base64Decode(const char *pszText, char *pszOut);

// Quoted-printable: bytes 0x80-0xFF and "=" as "=XX", soft breaks after an
// escape that brings the line to 72 characters or more. Decoding gives back
// every encoded text.
void QuotedEncode(const char *pszText, char *pszOut);

// How many of the cch bytes at p come before the first CR, LF or space (or
// with fEquals the first "=" too): where the decoders' runs of groups end.
size_t PlainRunLength(const char *p, size_t cch, bool fEquals);
// The characters of the whole groups of Base64 from p (a group boundary),
// and of the line breaks and spaces between them, that the decoder reads
// at once, with what they decode to in *pcbOut; 0 where the processor has
// no kernel for it.
size_t Base64WholeGroups(const char *p, size_t cch, size_t *pcbOut);
// The bytes of the whole UUencode lines of 45 bytes at p (a line's start)
// that the decoder takes at once, with what they decode to in *pcbOut; 0
// where the processor has no vector kernel.
size_t UuPlainLines(const char *p, size_t cch, size_t *pcbOut);
void QuotedDecode(const char *pszText, char *pszOut);
