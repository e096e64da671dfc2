/*
 * Encodes a block of 32-bit pixels as a PNG with a single frame. writePng checks its arguments,
 * brings up COM for the calling thread, creates the factory and hands over to encode, which builds
 * stream, encoder and frame in the order they depend on each other. The ComPtr objects live inside
 * the lifetime of ComScope, so the interfaces are released before COM is shut down.
 */
#include "png_writer.h"

#include <objbase.h>
#include <wincodec.h>
#include <wrl/client.h>

using Microsoft::WRL::ComPtr;

namespace {

// Keeps COM initialised for the calling thread while the writer runs; a thread
// already initialised in another apartment model is used as it is.
class ComScope {
  public:
    ComScope() : result_(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    ~ComScope() {
        // Only a successful CoInitializeEx may be balanced. S_FALSE, for a thread already
        // initialised, counts as one; RPC_E_CHANGED_MODE does not.
        if (SUCCEEDED(result_)) {
            ::CoUninitialize();
        }
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;
    bool usable() const { return SUCCEEDED(result_) || result_ == RPC_E_CHANGED_MODE; }

  private:
    HRESULT result_;
};

bool encode(IWICImagingFactory* factory, const wchar_t* path, UINT width, UINT height,
            const std::uint32_t* bgra) {
    ComPtr<IWICStream> stream;
    ComPtr<IWICBitmapEncoder> encoder;
    ComPtr<IWICBitmapFrameEncode> frame;
    if (FAILED(factory->CreateStream(&stream)) ||
        FAILED(stream->InitializeFromFilename(path, GENERIC_WRITE)) ||
        FAILED(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder)) ||
        FAILED(encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache)) ||
        FAILED(encoder->CreateNewFrame(&frame, nullptr)) || FAILED(frame->Initialize(nullptr)) ||
        FAILED(frame->SetSize(width, height))) {
        return false;
    }
    // The encoder may answer with another format it prefers; the pixels are
    // only ever given as 32-bit BGRA.
    WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGRA;
    if (FAILED(frame->SetPixelFormat(&format)) || format != GUID_WICPixelFormat32bppBGRA) {
        return false;
    }
    // Rows have no padding: 16 pixels give a stride of 64 bytes.
    const UINT stride = width * 4;
    auto* bytes = reinterpret_cast<BYTE*>(const_cast<std::uint32_t*>(bgra));
    // The frame has to be committed before the encoder.
    return SUCCEEDED(frame->WritePixels(height, stride, stride * height, bytes)) &&
           SUCCEEDED(frame->Commit()) && SUCCEEDED(encoder->Commit());
}

} // namespace

bool writePng(const wchar_t* path, int width, int height, const std::uint32_t* bgra) {
    // Keeps width * height at or below 0x3FFFFFFF, so the byte count in encode, four times that,
    // fits 32 bits. The sign tests come first, so the division does not meet a height of 0.
    if (path == nullptr || bgra == nullptr || width <= 0 || height <= 0 ||
        width > 0x3FFFFFFF / height) {
        return false;
    }
    ComScope com;
    if (!com.usable()) {
        return false;
    }
    ComPtr<IWICImagingFactory> factory;
    if (FAILED(::CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_PPV_ARGS(&factory)))) {
        return false;
    }
    return encode(factory.Get(), path, static_cast<UINT>(width), static_cast<UINT>(height), bgra);
}
