#pragma once
// The two vector routines the program takes from its small maths library: sine and cosine of a
// vector of angles, and the base-10 logarithm of a vector (the spectrum). On Linux they are
// built in; Load prepares them once, at start-up, before any worker thread exists. The calls
// are safe from any number of threads at once on distinct buffers.
namespace kestrel {

class CSinCosDll {
  public:
    // Prepares the routines (SinCosInit) the first time; later calls do nothing.
    void Load();
    bool IsLoaded() const { return m_bLoaded; }

    // One-time preparation: settles the vector library's choice of kernels for this processor
    // (its first calls choose, which must not race). Returns 0.
    int SinCosInit();
    // sines[i] = sin(angles[i]) and cosines[i] = cos(angles[i]) for i < count, in single
    // precision for angles of any size (reduced to one turn in double precision first).
    // Returns 0, or -1 (nothing written) for a negative count or missing buffers.
    int SinCosCall32f(const float* angles, int count, float* sines, float* cosines) const;
    // destination[i] = log10(source[i]) for i < count; source and destination may be the same
    // buffer. Returns 0, or -1 (nothing written) for a negative count or missing buffers.
    int Log10Call32f(const float* source, int count, float* destination) const;

  private:
    bool m_bLoaded = false;
};

CSinCosDll& GetSinCosDll();

}  // namespace kestrel
