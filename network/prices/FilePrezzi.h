#pragma once
// The files of the user's general price list ("QMPrProd.dat") and custom products
// ("QMPrPer.dat"). Each file is exactly one record and nothing else: a TListPrezziProdotto
// record (an empty list: 31 bytes) and a TListProdottiPersonalizzati record (an empty list:
// 44 bytes); bytes after the record are not read.
//
// The files live in the user's data folder; until the user has one, the copy in the program's
// data folder is read. The settings object loads both at start-up and saves both at shut-down
// (TImpostazioniGenerali::LoadPriceList and the others, defined in FilePrezzi.cpp):
//   - a file that fails to load leaves the settings' list as it was, without a message, and is
//     kept: the shut-down save does not overwrite it until the user confirms a new list in
//     its dialog. A damaged file of the user's folder is also copied beside itself, with
//     DamagedFileSuffix after its name, before any later save can replace it;
//   - a save writes a temporary file in the same folder and renames it over the old one, so
//     a failed save leaves the old file whole; a failed save after the user confirmed a dialog
//     is reported, one at shut-down is not.

#include "Prezzi.h"

#include <QString>
#include <memory>

inline const QString PriceFileName = QStringLiteral("QMPrProd.dat");
inline const QString CustomProductFileName = QStringLiteral("QMPrPer.dat");
inline const QString DamagedFileSuffix = QStringLiteral(".damaged");
// The largest price or custom-product file read; a larger one (or anything but a regular file)
// is unreadable.
constexpr int64_t MaxPriceFileBytes = int64_t(16) << 20;

// How reading a file ended.
enum class TPriceFileLoad {
    Missing,    // there is no such file
    Loaded,     // the list was read
    Unreadable, // the file could not be opened
    Damaged     // its record is damaged or cut short
};

// Reads the file at path; list is set only when the result is Loaded. Never throws.
TPriceFileLoad LoadPriceListFile(const QString& path, std::unique_ptr<TListPrezziProdotto>& list);
TPriceFileLoad LoadCustomProductFile(const QString& path, std::unique_ptr<TListProdottiPersonalizzati>& list);
