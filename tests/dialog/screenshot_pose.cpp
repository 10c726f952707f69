// Poses the program for the README's screenshot: decodes 2D1400 as a person would, then
// copies the dialog, as the screen shows it, into a 24-bit BMP file.
// Arguments: PROGRAM BMP-FILE STATUS-FILE.
#include "program_session.h"
#include "resource.h"

#include <cstdio>
#include <vector>

namespace {

// Copies from the screen, not from the window, so anything lying over the dialog would be in the
// picture too.
bool WriteWindowBitmap(HWND window, const wchar_t* path)
{
    RECT rect{};
    GetWindowRect(window, &rect);
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ previous = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY);
    // GetDIBits requires that the bitmap is not selected into a device context, so it is taken out
    // first.
    SelectObject(memory, previous);

    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = 24;
    // BMP rows are padded to a multiple of 4 bytes: a width of 101 needs 303 bytes and gets 304.
    const DWORD rowBytes = (static_cast<DWORD>(width) * 3 + 3) & ~3U;
    std::vector<BYTE> pixels(rowBytes * static_cast<DWORD>(height));
    // A 24-bit image has no colour table, so the header alone can stand in for a BITMAPINFO. The
    // positive height asks for the bottom row first, the order BMP files use.
    GetDIBits(memory, bitmap, 0, static_cast<UINT>(height), pixels.data(), reinterpret_cast<BITMAPINFO*>(&header),
              DIB_RGB_COLORS);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);

    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;  // "BM"
    file.bfOffBits = sizeof file + sizeof header;
    file.bfSize = file.bfOffBits + static_cast<DWORD>(pixels.size());
    std::FILE* out = _wfopen(path, L"wb");
    if (out == nullptr) {
        return false;
    }
    std::fwrite(&file, sizeof file, 1, out);
    std::fwrite(&header, sizeof header, 1, out);
    std::fwrite(pixels.data(), 1, pixels.size(), out);
    // Buffered data may reach the disk only on closing, so a failure there counts as a failed
    // write.
    return std::fclose(out) == 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: screenshot_pose PROGRAM BMP-FILE STATUS-FILE\n");
        return 2;
    }
    g_ProgramPath = argv[1];
    ProgramSession session = StartProgram();
    FocusEntryField(session);
    TypeText(L"2D1400");
    PressKey(VK_RETURN);
    // The two lowest bits of 0x2D1400 are 0, which is METHOD_BUFFERED; seeing that text shows that
    // Enter has been handled.
    const bool decoded = WaitFor([&] { return ItemText(session.dialog, IDC_METHOD) == L"METHOD_BUFFERED"; });
    // No picture is written of a dialog that does not show the result.
    const bool written = decoded && WriteWindowBitmap(session.dialog, argv[2]);
    EndSession(session);
    const int status = written ? 0 : 1;
    return ReportStatus(argv[3], status);
}
