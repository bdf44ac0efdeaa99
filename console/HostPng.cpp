/*
 * Writes and reads PNG images through libpng, in memory as packed RGB rows from top to bottom,
 * three bytes a pixel. Both directions run their whole libpng transfer under one setjmp, so an
 * error anywhere in it jumps back there and becomes a false result after the shared clean-up. A
 * failed write removes its file; a failed read leaves the pixel buffer empty.
 */
#include "console/host/HostPng.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>

bool HostPngWrite(const char* HostPath, INT Width, INT Height, const BYTE* Rgb)
{
    if (!HostPath || Width <= 0 || Height <= 0 || !Rgb)
        return false;
    FILE* File = std::fopen(HostPath, "wb");
    if (!File)
        return false;
    png_structp Png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop Info = Png ? png_create_info_struct(Png) : nullptr;
    bool Ok = Png && Info;
    if (Ok && setjmp(png_jmpbuf(Png)) == 0)
    {
        png_init_io(Png, File);
        png_set_IHDR(Png, Info, (png_uint_32)Width, (png_uint_32)Height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(Png, Info);
        for (INT y = 0; y < Height; y++)
            png_write_row(Png, Rgb + (size_t)y * (size_t)Width * 3);
        png_write_end(Png, nullptr);
    }
    else
        Ok = false;
    png_destroy_write_struct(Png ? &Png : nullptr, Info ? &Info : nullptr);
    // Buffered data may meet a full disk only here, so a failed close is a failed write.
    if (std::fclose(File) != 0)
        Ok = false;
    if (!Ok)
        std::remove(HostPath);
    return Ok;
}

bool HostPngRead(const char* HostPath, INT& Width, INT& Height, std::vector<BYTE>& Rgb)
{
    Width = Height = 0;
    Rgb.clear();
    FILE* File = HostPath ? std::fopen(HostPath, "rb") : nullptr;
    if (!File)
        return false;
    png_structp Png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop Info = Png ? png_create_info_struct(Png) : nullptr;
    bool Ok = Png && Info;
    if (Ok && setjmp(png_jmpbuf(Png)) == 0)
    {
        png_init_io(Png, File);
        png_read_info(Png, Info);
        png_set_expand(Png);
        png_set_strip_16(Png);
        png_set_strip_alpha(Png);
        png_set_gray_to_rgb(Png);
        // Must follow the transformations above: the row size asked for below is then that of the
        // converted rows.
        png_read_update_info(Png, Info);
        const png_uint_32 W = png_get_image_width(Png, Info), H = png_get_image_height(Png, Info);
        // The limit bounds the buffer at 16384 * 16384 * 3 bytes, 768 MiB.
        if (W == 0 || H == 0 || W > 16384 || H > 16384 || png_get_rowbytes(Png, Info) != W * 3)
            Ok = false;
        else
        {
            Rgb.resize((size_t)W * H * 3);
            for (png_uint_32 y = 0; y < H; y++)
                png_read_row(Png, Rgb.data() + (size_t)y * W * 3, nullptr);
            // Set after the last row, so an error while reading leaves both at 0.
            Width = (INT)W;
            Height = (INT)H;
        }
    }
    else
        Ok = false;
    png_destroy_read_struct(Png ? &Png : nullptr, Info ? &Info : nullptr, nullptr);
    std::fclose(File);
    if (!Ok)
        Rgb.clear();
    return Ok;
}
