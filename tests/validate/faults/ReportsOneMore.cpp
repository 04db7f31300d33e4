// Latency reports one sample more than the delay there is.
extern "C" void __real__ZN5iplug14IPlugProcessor13ReportLatencyEi(void* processor, int samples);

extern "C" void __wrap__ZN5iplug14IPlugProcessor13ReportLatencyEi(void* processor, int samples) {
  __real__ZN5iplug14IPlugProcessor13ReportLatencyEi(processor, samples == 0 ? 0 : samples + 1);
}
