/*
 * Sorts a web client's stored replies for the screens and turns the picture files among them into
 * images. The callers work on a copy of the reply list: one test matches a reply to an endpoint,
 * another spots a finished download, and the fields of the request are read back from its address.
 * A picture file passes checks in order of cost: its existence, its size on disk, the size its
 * header declares, and only then the decoder. Nothing is remembered between calls.
 */
#include "screens/ScreenReplies.h"

#include "core/Shared.h"

#include <cstring>
#include <utility>

namespace
{
    // Applies to each side, so a decoded picture takes at most 4096 x 4096 pixels, or 64 MiB at
    // four bytes each.
    constexpr int maxPictureSide = 4096;

    // Room for the largest picture shown, stored without compression: a
    // larger file is no picture of ours and is not read at all.
    constexpr juce::int64 maxPictureBytes = 4 * (juce::int64) maxPictureSide * maxPictureSide + 1024 * 1024;

    int bigEndian16 (const juce::uint8* p) { return (p[0] << 8) | p[1]; }
    // Returned as 64 bits so that a value with its top bit set stays positive and fails the size
    // limit instead of turning negative.
    juce::int64 bigEndian32 (const juce::uint8* p) { return ((juce::int64) bigEndian16 (p) << 16) | bigEndian16 (p + 2); }

    /** The width and height a PNG or JPEG file declares, read from its header
        without decoding it; (-1, -1) when the header cannot be read. A small
        file may declare a picture far too large to allocate. */
    std::pair<juce::int64, juce::int64> declaredSize (const juce::MemoryBlock& data)
    {
        const auto* bytes = static_cast<const juce::uint8*> (data.getData());
        const auto size = data.getSize();
        const juce::uint8 pngSignature[] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };

        // A PNG's first chunk follows the 8-byte signature: 4 bytes of length, 4 of type, then the
        // width at 16 and the height at 20, hence the 24 bytes needed.
        if (size >= 24 && std::memcmp (bytes, pngSignature, sizeof (pngSignature)) == 0)
            return { bigEndian32 (bytes + 16), bigEndian32 (bytes + 20) };

        if (size >= 4 && bytes[0] == 0xff && bytes[1] == 0xd8)
        {
            // Starts after the two-byte start marker; the bound keeps the furthest read, bytes[i +
            // 8], inside the data.
            for (size_t i = 2; i + 9 < size;)
            {
                if (bytes[i] != 0xff)
                    return { -1, -1 };

                const auto marker = bytes[i + 1];
                if (marker == 0xff) { ++i; continue; }

                // The three codes left out lie in the same range but do not start a frame, so they
                // carry no picture size.
                const bool startOfFrame = marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
                if (startOfFrame)
                    return { bigEndian16 (bytes + i + 7), bigEndian16 (bytes + i + 5) };

                // The segment length counts its own two bytes but not the marker's: a length of 16
                // at i = 2 leads to the next marker at 20.
                i += 2 + (size_t) bigEndian16 (bytes + i + 2);
            }
        }

        return { -1, -1 };
    }
}

namespace ScreenReplies
{
    API_Adaptor::ResultList take (API_Adaptor& client, int purgeFrom)
    {
        if (client.getNumResults() >= purgeFrom)
            client.purgeOldResults();

        return API_Adaptor::ResultList (client.results);
    }

    bool isReplyOf (const API_Adaptor::Result& reply, const juce::String& endpointPath)
    {
        // Without a base address nothing matches, rather than an address that happens to equal the
        // bare path.
        const auto base = API_Adaptor::getBaseAddress();
        return base.isNotEmpty() && reply.url.toString (false) == base + endpointPath;
    }

    bool isFinishedDownload (const API_Adaptor::Result& reply)
    {
        return reply.url.toString (false).startsWith ("file");
    }

    juce::String requestField (const API_Adaptor::Result& reply, const juce::String& name)
    {
        const auto index = reply.url.getParameterNames().indexOf (name);
        return index < 0 ? juce::String() : reply.url.getParameterValues()[index];
    }

    bool isPictureFile (const juce::String& path)
    {
        const auto dot = path.lastIndexOfChar ('.');
        // A dot inside a folder name is no extension: in "my.pack/cover" the dot at 2 comes before
        // the slash at 7.
        if (dot < 0 || dot < path.lastIndexOfChar ('/') || dot < path.lastIndexOfChar ('\\'))
            return false;

        const auto extension = path.substring (dot);
        for (const auto& known : imageFileExtensions)
            if (extension.equalsIgnoreCase (known))
                return true;

        return false;
    }

    juce::Image loadPicture (const juce::File& file)
    {
        if (file == juce::File() || ! file.existsAsFile() || file.getSize() > maxPictureBytes)
            return {};

        juce::MemoryBlock data;
        if (! file.loadFileAsData (data))
            return {};

        const auto [width, height] = declaredSize (data);
        // The (-1, -1) of an unreadable header fails here too, so formats other than PNG and JPEG
        // never reach the decoder.
        if (width <= 0 || height <= 0 || width > maxPictureSide || height > maxPictureSide)
            return {};

        return juce::ImageFileFormat::loadFrom (data.getData(), data.getSize());
    }
}
