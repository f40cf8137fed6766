#pragma once

#include <QByteArray>
#include <QImage>

namespace qenta::map {

// Stored layout of PRUEFUNGEN.karte: 4-byte little-endian length n of a type text, the type text
// (the image type's file extension, "jpeg" for pictures written here), then the image file.

// Wraps an image file in the layout.
QByteArray writeMapPicture(const QByteArray& imageFile, const QByteArray& type = QByteArrayLiteral("jpeg"));

// Decodes a stored picture: a known type text decodes the bytes after it (as that type, else by
// content), anything else is decoded from the first byte by content. Empty, truncated, foreign
// or damaged data gives a null image; nothing is read outside the given bytes.
QImage readMapPicture(const QByteArray& stored);

// Decodes a stored picture in the calling thread (another thread than the window's) and keeps it
// for the next readMapPicture() of the same bytes, which then takes it, waiting while it is still
// being decoded, instead of decoding it again. One picture is kept; reading another drops it.
void readMapPictureAhead(const QByteArray& stored);

} // namespace qenta::map
