/*
 * Loads the bundle's PNG images by name and expands one layout configuration into a LayoutModel
 * whose widget sizes come from them. BundleImages maps each name to a numbered file in the
 * bundle's Resources folder and caches each cairo surface it loads, owning it until destruction.
 * ExpandedLayout loads the layout first, then builds the model, whose size callback reads those
 * cached images.
 */
#pragma once

#include "editor/layout/Bitmaps.h"
#include "editor/layout/GuiLayout.h"
#include "Source/shared/BundleLocation.h"
#include "tools/LayoutModel.h"

#include <cairo.h>

#include <map>
#include <memory>
#include <string>

// The images as the build put them into a bundle, loaded once per name.
class BundleImages
{
public:
    explicit BundleImages(const std::string& libraryPath)
        : m_folder(BundleLocation::fromLibraryPath(libraryPath) + "/Contents/Resources")
    {
    }
    ~BundleImages()
    {
        for (auto& [name, image] : m_images)
            if (image)
                cairo_surface_destroy(image);
    }
    // Copying is deleted because the destructor destroys every cached surface, and a copy would
    // destroy them twice.
    BundleImages(const BundleImages&) = delete;
    BundleImages& operator=(const BundleImages&) = delete;

    std::string fileOf(const std::string& name) const
    {
        char file[32];
        // The number is zero-padded to five digits, so 42 gives "/bmp00042.png".
        std::snprintf(file, sizeof file, "/bmp%05d.png", m_table.resourceNumber(name));
        return m_folder + file;
    }
    // Null when the name has no number or its file does not load.
    cairo_surface_t* image(const std::string& name)
    {
        const auto found = m_images.find(name);
        if (found != m_images.end())
            return found->second;
        cairo_surface_t* image = nullptr;
        if (m_table.resourceNumber(name) >= 0)
        {
            image = cairo_image_surface_create_from_png(fileOf(name).c_str());
            if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS)
            {
                cairo_surface_destroy(image);
                image = nullptr;
            }
        }
        // A failed load is cached as null too, so each name is tried once only.
        return m_images[name] = image;
    }
    bool size(const std::string& name, int& width, int& height)
    {
        cairo_surface_t* loaded = image(name);
        if (!loaded)
            return false;
        width = cairo_image_surface_get_width(loaded);
        height = cairo_image_surface_get_height(loaded);
        return true;
    }

private:
    std::string m_folder;
    Bitmaps m_table;
    std::map<std::string, cairo_surface_t*> m_images;
};

// The carried layout expanded for one window size, widgets sized from the
// instrument bundle's images as the editor sizes them.
struct ExpandedLayout
{
    explicit ExpandedLayout(const std::string& configurationName) : images(ZENTROVA_INSTRUMENT_PLUGIN_PATH)
    {
        layout.load();
        // The model stays null when no configuration has the name; when several do, the last one
        // wins.
        for (const LayoutConfiguration& configuration : layout.getConfigurations())
            if (configuration.name == configurationName)
                model = std::make_unique<LayoutModel>(
                    layout, configuration, [this](const std::string& name, int& width, int& height) {
                        // Captures this; images is declared before model, so it outlives it, and
                        // the struct can be neither copied nor moved, which keeps the pointer
                        // valid.
                        return images.size(name, width, height);
                    });
    }

    GuiLayout layout;
    BundleImages images;
    std::unique_ptr<LayoutModel> model;
};
