#pragma once

#include <cairo.h>

#include <cstdint>
#include <filesystem>
#include <string>

// A screenshot the editor test host wrote, read back pixel by pixel.
struct Shot
{
    cairo_surface_t* surface;

    explicit Shot(const std::string& file) : surface(cairo_image_surface_create_from_png(file.c_str()))
    {
        cairo_surface_flush(surface);
    }
    ~Shot() { cairo_surface_destroy(surface); }
    Shot(const Shot&) = delete;
    Shot& operator=(const Shot&) = delete;

    bool loaded() const { return cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS; }
    int width() const { return cairo_image_surface_get_width(surface); }
    int height() const { return cairo_image_surface_get_height(surface); }
    std::uint32_t pixel(int x, int y) const
    {
        return reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(surface) +
                                                      y * cairo_image_surface_get_stride(surface))[x] &
               0xFFFFFFu;
    }
};

// The pixels of a rectangle that differ between two shots, within both.
inline int shotDifferences(const Shot& a, const Shot& b, int left, int top, int width, int height)
{
    int count = 0;
    for (int y = top; y < top + height && y < a.height() && y < b.height(); ++y)
        for (int x = left; x < left + width && x < a.width() && x < b.width(); ++x)
            count += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
    return count;
}

// A new user's home under root, its folders made: what the editor test host
// is started with, so that the plug-in reads the bundle's factory library.
inline std::string freshHomeEnvironment(const std::filesystem::path& root)
{
    for (const char* folder : {".config", ".local/share", "share", "etc"})
        std::filesystem::create_directories(root / folder);
    const std::string h = root.string();
    return "HOME=" + h + " XDG_CONFIG_HOME=" + h + "/.config XDG_DATA_HOME=" + h + "/.local/share XDG_DATA_DIRS=" + h +
           "/share XDG_CONFIG_DIRS=" + h + "/etc";
}
