/*
 * Loads one FIR filter's coefficients. The file name is built from the kind's short name and the
 * index, and the text file of numbers is read up to a capacity set by the index. The first half of
 * the values is converted to signed fixed point of Width bits and written to the coefficient port,
 * each word carrying a tap number and a shift. FilterLoad sets the folder first, so a folder name
 * that is too long stops the call before any file is opened. Kind, Index and LastFileName change
 * as soon as the range checks pass, even if the file later fails.
 */
#include "signal/filter.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "files/file_data.h"
#include "module/module_export.h"
#include "zando.h"

namespace zando {

namespace {

constexpr const char* kKindNames[cFilter::kKinds] = {"ibsd", "n20d", "n25d", "n30d", "n40d",
                                                     "n50d", "n60d", "nf40d", "nf60d", "wded"};

// Dem+40: the coefficient port.
constexpr uint32_t kCoefficientPort = kBuild.dem_base * 4 + 40;

}  // namespace

uint8_t cFilter::Shift(uint8_t index) {
    // Indexes below 4 would give a negative shift; they take none.
    return index < 4 ? 0 : static_cast<uint8_t>(std::bit_width(index) - 1 - 2);
}

uint32_t cFilter::Capacity(uint8_t index) {
    // Index 5 takes 160 values; every index from 16 up reaches the 512 cap.
    const uint32_t room = uint32_t{index} * 32;
    return room < kMaxValues ? room : kMaxValues;
}

int32_t cFilter::SetDirectory(const char* directory) {
    if (std::strlen(directory) >= kDirectorySize)
        return fail(1, "Имя папки файлов фильтров длиннее %d символов", static_cast<int>(kDirectorySize - 1));
    // The length check above means this copy is never truncated.
    std::snprintf(Directory, sizeof Directory, "%s", directory);
    return 0;
}

int32_t cFilter::Load(uint8_t kind, uint8_t index) {
    if (kind >= kKinds) return fail(1, "Недопустимый вид фильтра %d (допустимы 0..%d)", kind, kKinds - 1);
    if (index == 0) return fail(1, "Недопустимый индекс фильтра %d (допустимы 1..255)", index);
    Kind = kind;
    Index = index;
    std::snprintf(LastFileName, sizeof LastFileName, "%s_%d.dat", kKindNames[kind], index);
    // The folder holds at most 259 characters and the name at most 15, so the path always fits.
    const std::size_t dir_length = std::strlen(Directory);
    // A separator is added unless the folder already ends in '/'. An empty folder gives a path
    // starting with '/'.
    const bool has_separator = dir_length > 0 && Directory[dir_length - 1] == '/';
    char path[kDirectorySize + 1 + sizeof LastFileName];
    std::snprintf(path, sizeof path, "%s%s%s", Directory, has_separator ? "" : "/", LastFileName);

    std::array<double, kMaxValues> values{};
    const uint32_t capacity = Capacity(index);
    cFileData<double> file(path);
    // Reads at most capacity values into the buffer; read.overflow reports a file that held more.
    const auto read = file.ReadAll(std::span<double>(values.data(), capacity));
    switch (read.status) {
    case FileRead::Done:
        break;
    case FileRead::OpenFailed:
        return fail(1, "Ошибка открытия файла коэффициентов фильтра %s", path);
    case FileRead::TooLarge:
        return fail(1, "Файл коэффициентов фильтра %s больше %u байт", path,
                    static_cast<unsigned>(cFileData<double>::kMaxTextBytes));
    case FileRead::ReadFailed:
    case FileRead::NoMemory:
        return fail(1, "Ошибка чтения файла коэффициентов фильтра %s", path);
    }
    // ValueCount is set before the overflow check, so it changes even when the load is then
    // refused.
    ValueCount = read.count;
    if (read.overflow)
        return fail(1, "Файл коэффициентов фильтра %s содержит больше %u значений", path,
                    static_cast<unsigned>(capacity));

    // Only the first half of the values is written. Every word is checked before any is written.
    const uint32_t words = ValueCount / 2;
    // For Width 16 the scale is 32768 and the accepted codes run from -32768 to 32767. A value of
    // 0.5 codes as trunc(16384.5) = 16384, while 1.0 gives 32768 and is refused.
    const double scale = std::ldexp(1.0, Width - 1);
    const double most = scale - 1.0;
    std::array<uint32_t, kMaxValues / 2> coded{};
    for (uint32_t i = 0; i < words; ++i) {
        const double v = values[i];
        // Non-finite values become NaN, which fails both comparisons below and so is refused.
        const double c = std::isfinite(v) ? std::trunc(v * scale + 0.5) : NAN;
        if (!(c >= -scale && c <= most))
            return fail(1, "Коэффициент %u файла %s (%g) не помещается в %d бит", static_cast<unsigned>(i),
                        path, v, Width);
        const uint32_t mask = (uint32_t{1} << Width) - 1;
        // The signed code is kept to Width bits in two's complement; -1 at width 16 gives 0xFFFF.
        coded[i] = static_cast<uint32_t>(static_cast<int32_t>(c)) & mask;
    }
    const uint32_t shift = Shift(index);
    // The shift goes above the 8-bit tap number, and both go above bit 16. With Width 16, shift 2,
    // tap 5 and code 0x1234, the word is 0x02051234.
    for (uint32_t i = 0; i < words; ++i) write(kCoefficientPort, ((shift << 8) | i) << 16 | coded[i]);
    return 0;
}

}  // namespace zando

using namespace zando;

extern "C" ZANDO_API int32_t FilterLoad(uint8_t* DeviceNum, const char* directory, const uint8_t* kind,
                                        const uint8_t* index) {
    const ModuleExport e(DeviceNum, "FilterLoad [%d]: %s\n");
    return e.run(&DeviceContext::pFilter, directory && kind && index, -2, [&](cFilter& m) {
        // A folder error is returned before Load runs, so nothing is read then.
        if (int32_t r = m.SetDirectory(directory); r != 0) return r;
        return m.Load(*kind, *index);
    });
}
