/*
 * Tests bitmap loading and drawing against a temporary bundle whose Contents/Resources folder each
 * test fills. TestBundle points BundleLocation at that folder for the test's life and writes PNGs
 * either through cairo, as coloured bands, or byte by byte, so that a very large image costs
 * little on disk. The tests load bitmaps by resource number or by name, draw them onto a
 * TestCanvas and read its pixels, covering the lookup order of image types, missing files, strip
 * offsets, colour keying of images without alpha and the refusal of oversized images.
 */
#include "Source/shared/BundleLocation.h"
#include "toolkit/CBitmap.h"

#include "support/PeakMemory.h"
#include "support/TestCanvas.h"

#include <gtest/gtest.h>

#include <cairo.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace
{
// A bundle folder of its own with Contents/Resources, pointed at for the
// test's lifetime.
class TestBundle
{
public:
    // The folder name carries the test's name so tests do not share files; anything left from an
    // earlier run is removed first.
    TestBundle()
        : m_root(fs::path(testing::TempDir()) /
                 ("bundle-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name())))
    {
        fs::remove_all(m_root);
        fs::create_directories(resources());
        BundleLocation::setPath(m_root.string());
    }
    ~TestBundle()
    {
        // The bundle path is cleared before the folder is deleted, so later lookups find no bundle
        // at all.
        BundleLocation::setPath(std::string());
        fs::remove_all(m_root);
    }

    fs::path resources() const { return m_root / "Contents" / "Resources"; }

    // Writes a PNG of horizontal bands, one colour per band of bandHeight
    // rows; with alpha and a band that is not opaque the file has an alpha
    // channel.
    void writePng(const std::string& name, int width, int bandHeight, std::initializer_list<CColor> bands,
                  bool alpha = false)
    {
        // For example three bands of 4 rows give a 12-row image.
        int height = bandHeight * static_cast<int>(bands.size());
        // RGB24 gives a PNG without an alpha channel, which the tests read back as getNoAlpha.
        cairo_surface_t* surface =
            cairo_image_surface_create(alpha ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, width, height);
        cairo_t* cairo = cairo_create(surface);
        int y = 0;
        for (const CColor& band : bands)
        {
            // Colour components are 0 to 255 and cairo takes 0 to 1; in RGB24 the alpha is
            // dropped.
            cairo_set_source_rgba(cairo, band.red / 255.0, band.green / 255.0, band.blue / 255.0, band.alpha / 255.0);
            cairo_rectangle(cairo, 0, y, width, bandHeight);
            cairo_fill(cairo);
            y += bandHeight;
        }
        cairo_destroy(cairo);
        // Names may hold subfolders, as the named resource test uses.
        fs::create_directories((resources() / name).parent_path());
        cairo_surface_write_to_png(surface, (resources() / name).c_str());
        cairo_surface_destroy(surface);
    }
    // A valid one-bit grey PNG of side by side pixels, small on disk.
    void writeSquarePng(const std::string& name, std::uint32_t side)
    {
        // Appends one PNG chunk: the data length as 4 big-endian bytes, then type and data, then
        // the CRC-32 of type and data as zlib computes it.
        auto chunk = [](std::string& out, const char* type, const std::string& data) {
            auto bigEndian = [&out](std::uint32_t value) {
                for (int shift = 24; shift >= 0; shift -= 8)
                    out.push_back(static_cast<char>(value >> shift));
            };
            const std::string typed = type + data;
            bigEndian(static_cast<std::uint32_t>(data.size()));
            out += typed;
            bigEndian(static_cast<std::uint32_t>(
                crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size()))));
        };
        // IHDR data: width and height, both side, as 4 big-endian bytes each, then the five
        // one-byte fields for bit depth, colour type, compression, filter and interlace.
        std::string header;
        for (int i = 0; i < 2; ++i)
            for (int shift = 24; shift >= 0; shift -= 8)
                header.push_back(static_cast<char>(side >> shift));
        header += std::string("\x01\x00\x00\x00\x00", 5);
        // Each row is one filter byte then side bits packed into bytes, all zero: for side 20000
        // that is 1 + 2500 bytes per row, about 50 MB in all, which compresses to little; for 300
        // it is 1 + 38.
        const std::string rows(static_cast<std::size_t>(side) * (1 + (side + 7) / 8), '\0');
        // compressBound is the worst case; packed is then cut to the size compress2 actually
        // wrote.
        std::string packed(compressBound(static_cast<uLong>(rows.size())), '\0');
        uLongf packedSize = static_cast<uLongf>(packed.size());
        compress2(reinterpret_cast<Bytef*>(&packed[0]), &packedSize, reinterpret_cast<const Bytef*>(rows.data()),
                  static_cast<uLong>(rows.size()), Z_BEST_SPEED);
        packed.resize(packedSize);
        // The fixed 8-byte PNG signature, then the IHDR, IDAT and IEND chunks in the order PNG
        // requires.
        std::string png("\x89PNG\r\n\x1a\n", 8);
        chunk(png, "IHDR", header);
        chunk(png, "IDAT", packed);
        chunk(png, "IEND", std::string());
        writeFile(name, png);
    }
    void writeFile(const std::string& name, const std::string& bytes)
    {
        // Binary, so the bytes reach the file unchanged.
        std::ofstream(resources() / name, std::ios::binary) << bytes;
    }

private:
    fs::path m_root;
};
} // namespace

TEST(CBitmap, ResourcesAreFoundByNumberOrNameInTheOrderOfTheImageTypes)
{
    TestBundle bundle;
    // A PNG and a BMP share number 137, while 138 has only a BMP whose content is not an image.
    bundle.writePng("bmp00137.png", 3, 2, {kColorRed});
    bundle.writeFile("bmp00137.bmp", "BM not read");
    bundle.writeFile("bmp00138.bmp", "BM not read");
    bundle.writePng("1024/Knobs/1024_Fullsweep_knob.png", 4, 5, {kColorRed, kColorBlue});

    // Number 137 loads the 3 by 2 PNG, so PNG is tried before BMP; written as RGB24, it has no
    // alpha.
    auto* numbered = new CBitmap(CResourceDescription(137));
    EXPECT_EQ(numbered->getWidth(), 3);
    EXPECT_EQ(numbered->getHeight(), 2);
    EXPECT_TRUE(numbered->getNoAlpha());
    numbered->release();

    // findResource falls back to the BMP file for 138, but its content cannot be read, which
    // leaves a zero width.
    EXPECT_EQ(CBitmap::findResource(138), (bundle.resources() / "bmp00138.bmp").string());
    auto* unreadable = new CBitmap(CResourceDescription(138));
    EXPECT_EQ(unreadable->getWidth(), 0);
    unreadable->release();

    // Names are given without extension, relative to Resources; two bands of 5 rows give a height
    // of 10.
    auto* named = new CBitmap(CResourceDescription("1024/Knobs/1024_Fullsweep_knob"));
    EXPECT_EQ(named->getHeight(), 10);
    named->release();
}

TEST(CBitmap, AMissingResourceGivesAnEmptyBitmapThatDrawsNothing)
{
    TestBundle bundle;
    // Nothing is stored under 4242: the bitmap stays empty and unloaded.
    auto* missing = new CBitmap(CResourceDescription(4242));
    EXPECT_EQ(missing->getWidth(), 0);
    EXPECT_EQ(missing->getHeight(), 0);
    EXPECT_FALSE(missing->isLoaded());
    TestCanvas canvas(10, 10);
    // Both drawing paths leave every canvas pixel at 0.
    missing->draw(canvas.context(), CRect(0, 0, 10, 10));
    missing->drawTransparent(canvas.context(), CRect(0, 0, 10, 10));
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            ASSERT_EQ(canvas.pixel(x, y), 0u);
    missing->release();

    // With no bundle path at all the lookup fails as well.
    BundleLocation::setPath(std::string());
    auto* noBundle = new CBitmap(CResourceDescription(1));
    EXPECT_FALSE(noBundle->isLoaded());
    noBundle->release();
}

TEST(CBitmap, OneFrameOfAStripIsDrawnAtItsOffset)
{
    TestBundle bundle;
    // Bands of 4 rows, 6 wide: red in rows 0 to 3, green 4 to 7, blue 8 to 11.
    bundle.writePng("bmp00001.png", 6, 4, {kColorRed, kColorGreen, kColorBlue});
    auto* strip = new CBitmap(CResourceDescription(1));
    TestCanvas canvas(20, 20);
    // Offset (0, 4) starts at the green band; the destination covers x 5 to 10 and y 5 to 8, right
    // and bottom edges exclusive, so x 11, y 9 and x 4 stay empty.
    strip->draw(canvas.context(), CRect(5, 5, 11, 9), CPoint(0, 4));
    EXPECT_EQ(canvas.pixel(5, 5), argb(kColorGreen));
    EXPECT_EQ(canvas.pixel(10, 8), argb(kColorGreen));
    EXPECT_EQ(canvas.pixel(11, 8), 0u);
    EXPECT_EQ(canvas.pixel(10, 9), 0u);
    EXPECT_EQ(canvas.pixel(4, 5), 0u);

    // Offset (0, 8) picks the blue band at alpha 128; the pixel's top byte and low byte both land
    // near 128, within one for rounding.
    strip->drawAlphaBlend(canvas.context(), CRect(0, 12, 6, 16), CPoint(0, 8), 128);
    std::uint32_t blended = canvas.pixel(2, 13);
    EXPECT_NEAR(static_cast<int>(blended >> 24), 128, 1);
    EXPECT_NEAR(static_cast<int>(blended & 0xFF), 128, 1);
    strip->release();
}

TEST(CBitmap, OnlyTransparentDrawingOfAnImageWithoutAlphaKeysItsColourOut)
{
    TestBundle bundle;
    // Two 1-row bands, white in row 0 and red in row 1; bmp00003 adds a half-transparent blue row
    // and is written with alpha.
    bundle.writePng("bmp00002.png", 2, 1, {kColorWhite, kColorRed});
    bundle.writePng("bmp00003.png", 2, 1, {kColorWhite, kColorRed, CColor{0, 0, 255, 128}}, true);
    auto paintedOverGreen = [](CBitmap* bitmap, bool transparent) {
        auto canvas = std::make_unique<TestCanvas>(2, 2);
        canvas->context()->setFillColor(kColorGreen);
        canvas->context()->drawRect(CRect(0, 0, 2, 2), kDrawFilled);
        if (transparent)
            bitmap->drawTransparent(canvas->context(), CRect(0, 0, 2, 2));
        else
            bitmap->draw(canvas->context(), CRect(0, 0, 2, 2));
        return canvas;
    };

    auto* opaque = new CBitmap(CResourceDescription(2));
    EXPECT_TRUE(opaque->getNoAlpha());
    // Plain drawing covers the green fill with white.
    EXPECT_EQ(paintedOverGreen(opaque, false)->pixel(0, 0), argb(kColorWhite));
    // Transparent drawing keys white out by default, so green shows there while red is kept.
    auto keyed = paintedOverGreen(opaque, true);
    EXPECT_EQ(keyed->pixel(0, 0), argb(kColorGreen));
    EXPECT_EQ(keyed->pixel(0, 1), argb(kColorRed));
    // createImage(true) turns the keyed colour into a pixel of 0.
    cairo_surface_t* image = opaque->createImage(true);
    cairo_surface_flush(image);
    EXPECT_EQ(*reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(image)), 0u);
    cairo_surface_destroy(image);

    // With red as the key, white is drawn and green shows where red was.
    opaque->setTransparentColor(kColorRed);
    keyed = paintedOverGreen(opaque, true);
    EXPECT_EQ(keyed->pixel(0, 0), argb(kColorWhite));
    EXPECT_EQ(keyed->pixel(0, 1), argb(kColorGreen));
    opaque->release();

    auto* withAlpha = new CBitmap(CResourceDescription(3));
    EXPECT_FALSE(withAlpha->getNoAlpha());
    // An image with alpha is not keyed: white stays even in transparent drawing.
    EXPECT_EQ(paintedOverGreen(withAlpha, true)->pixel(0, 0), argb(kColorWhite));
    withAlpha->release();
}

TEST(CBitmap, AnImageBeyondTheSizeBoundIsRefusedBeforeDecodingAndOneWithinIsRead)
{
    TestBundle bundle;
    // Both files are small on disk; they are written before PeakMemory starts, so the 50 MB of raw
    // rows built for the large one is not counted.
    bundle.writeSquarePng("bmp00005.png", 20000);
    bundle.writeSquarePng("bmp00006.png", 300);
    const PeakMemory memory;
    // The 20000 square is refused: peak memory stays under 128 MB above the start and the bitmap
    // is not loaded.
    auto* huge = new CBitmap(CResourceDescription(5));
    // Decoded, its 20000x20000 pixels take 1.6 GB.
    EXPECT_LT(memory.megabytesAboveStart(), 128u);
    EXPECT_FALSE(huge->isLoaded());
    huge->release();
    // The 300 square is within the bound and is decoded.
    auto* fair = new CBitmap(CResourceDescription(6));
    EXPECT_EQ(fair->getWidth(), 300);
    fair->release();
}
