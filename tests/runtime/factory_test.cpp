// The document factory's linking rules, seen through the block's navigators,
// and the lifetime of the node network.
#include <gtest/gtest.h>

#include "tests/runtime/runtime_fixture.h"

namespace factory_test {

using namespace runtime_test;

// Makes s steps and t transitions, then runs the links.
HRESULT Build(ITqBlock* block, LONG s, LONG t, std::function<void(ITqDocFactory*)> links) {
  return OpenScript(block, [&](ITqDocFactory* f) {
    LONG last = 0;
    f->CreateSteps(s, &last);
    f->CreateTransitions(t, &last);
    links(f);
    return S_OK;
  });
}

std::string OneChain(ITqBlock* block) {
  const std::vector<std::string> chains = RuntimeWalk(block);
  return chains.size() == 1 ? chains[0] : "chains: " + std::to_string(chains.size());
}

TEST(DocFactory, BranchRowsJumpsAndChainEnds) {
  struct Case {
    const char* what;
    LONG steps, transitions;
    std::function<void(ITqDocFactory*)> links;
    const char* walk;
  };
  const Case cases[] = {
      {"direct links", 2, 1,
       [](ITqDocFactory* f) {
         EXPECT_EQ(f->LinkStepToTransition(1, 1), S_OK);
         EXPECT_EQ(f->LinkTransitionToStep(1, 2, tqLinkNormal), S_OK);
       },
       "0 S1:Step1 \"\" d1 r- l- u-\n1 T1:Trans1 d2 r- l- u0\n2 S2:Step2 \"\" d- r- l- u1\n"},
      {"alternative open row of three", 1, 3,
       [](ITqDocFactory* f) {
         for (LONG t : {1, 2, 3}) EXPECT_EQ(f->LinkStepToTransition(1, t), S_OK);
       },
       "0 S1:Step1 \"\" d1 r- l- u-\n1 AO d2 r3 l- u0\n2 T1:Trans1 d- r- l- u1\n3 AO d4 r5 l1 u-\n"
       "4 T2:Trans2 d- r- l- u3\n5 AO d6 r- l3 u-\n6 T3:Trans3 d- r- l- u5\n"},
      {"simultaneous open row", 3, 1,
       [](ITqDocFactory* f) {
         f->LinkStepToTransition(1, 1);
         EXPECT_EQ(f->LinkTransitionToStep(1, 2, tqLinkNormal), S_OK);
         EXPECT_EQ(f->LinkTransitionToStep(1, 3, tqLinkNormal), S_OK);
       },
       "0 S1:Step1 \"\" d1 r- l- u-\n1 T1:Trans1 d2 r- l- u0\n2 SO d3 r4 l- u1\n3 S2:Step2 \"\" d- r- l- u2\n"
       "4 SO d5 r- l2 u-\n5 S3:Step3 \"\" d- r- l- u4\n"},
      {"simultaneous close under the step linked first", 2, 1,
       [](ITqDocFactory* f) {
         EXPECT_EQ(f->LinkStepToTransition(1, 1), S_OK);
         EXPECT_EQ(f->LinkStepToTransition(2, 1), S_OK);
       },
       // Two chain starts would be two chains: step 2 hangs above the row.
       "chains: 2"},
      {"jump and chain end", 2, 2,
       [](ITqDocFactory* f) {
         f->LinkStepToTransition(1, 1);
         f->LinkTransitionToStep(1, 2, tqLinkNormal);
         f->LinkStepToTransition(2, 2);
         EXPECT_EQ(f->LinkTransitionToStep(2, 1, tqLinkByJump), S_OK);
       },
       "0 D d1 r- l- u-\n1 S1:Step1 \"\" d2 r- l- u0\n2 T1:Trans1 d3 r- l- u1\n3 S2:Step2 \"\" d4 r- l- u2\n"
       "4 T2:Trans2 d5 r- l- u3\n5 J>S1 d- r- l- u4\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ComPtr<qor::CTqBlock> block = NewBlock();
    ASSERT_EQ(Build(block.Get(), c.steps, c.transitions, c.links), S_OK);
    EXPECT_EQ(OneChain(block.Get()), c.walk);
  }
}

TEST(DocFactory, RefusesWhatDoesNotFit) {
  ComPtr<qor::CTqBlock> block = NewBlock();
  ASSERT_EQ(Build(block.Get(), 3, 2,
                  [](ITqDocFactory* f) {
                    LONG last = 0;
                    EXPECT_EQ(f->CreateSteps(0, &last), S_OK);
                    EXPECT_EQ(last, 3);
                    EXPECT_EQ(f->CreateSteps(1, nullptr), E_POINTER);
                    EXPECT_EQ(f->LinkStepToTransition(0, 1), E_INVALIDARG);
                    EXPECT_EQ(f->LinkStepToTransition(1, 3), E_INVALIDARG);
                    EXPECT_EQ(f->LinkTransitionToStep(1, 2, 3), E_INVALIDARG);
                    EXPECT_EQ(f->LinkTransitionToStep(1, 4, tqLinkNormal), E_INVALIDARG);
                    EXPECT_EQ(f->LinkTransitionToStep(1, 0, tqLinkNormal), E_POINTER);
                    EXPECT_EQ(f->LinkTransitionToStep(1, 0, tqLinkByJump), E_POINTER);
                    EXPECT_EQ(f->LinkTransitionToStep(1, 0, tqLinkEnd), S_OK);
                    EXPECT_EQ(f->LinkTransitionToStep(1, 0, tqLinkEnd), E_FAIL);
                    // A jump from a transition that already leads on would
                    // cut its successor out: refused, the chain end stays.
                    EXPECT_EQ(f->LinkTransitionToStep(1, 2, tqLinkByJump), E_FAIL);
                    f->LinkStepToTransition(3, 2);
                    EXPECT_EQ(f->LinkTransitionToStep(2, 2, tqLinkNormal), S_OK);
                    EXPECT_EQ(f->LinkTransitionToStep(2, 1, tqLinkByJump), E_FAIL);
                    EXPECT_EQ(
                        f->ChangeStepAttributes(0, tqStepAllAttributes, nullptr, 0, 0, nullptr, nullptr),
                        E_INVALIDARG);
                    EXPECT_EQ(f->ChangeTransitionAttributes(3, tqTransitionName, nullptr, 0), E_INVALIDARG);
                    EXPECT_EQ(f->SetStepContents(4, 1), E_INVALIDARG);
                    EXPECT_EQ(f->SetTransitionContents(0, VARIANT_TRUE), E_INVALIDARG);
                  }),
            S_OK);
  ComPtr<ITqTransition> t1;
  ASSERT_EQ(block->GetTransitionByID(1, &t1), S_OK);
  ComPtr<ITqNodeNavigator> nav, below;
  t1->QueryInterface(ITqNodeNavigator::iid, reinterpret_cast<void**>(&nav));
  ASSERT_EQ(nav->GetDown(&below), S_OK);
  LONG type = 0;
  below->GetElementType(&type);
  EXPECT_EQ(type, tqChainEnd);
  ComPtr<ITqStep> s2;
  ASSERT_EQ(block->GetStepByID(2, &s2), S_OK);
  LONG prev = 0, *ids = nullptr;
  ASSERT_EQ(block->GetPrevTransToStepByID(2, &prev, &ids), S_OK);
  ASSERT_EQ(prev, 1);
  EXPECT_EQ(ids[0], 2);
  CoTaskMemFree(ids);
}

TEST(DocFactory, AttributesAndJumpLabels) {
  ComPtr<qor::CTqBlock> block = NewBlock();
  ASSERT_EQ(Build(block.Get(), 2, 2,
                  [](ITqDocFactory* f) {
                    BSTR name = tk::com::Utf8ToBstr("Füllen"), longName = tk::com::Utf8ToBstr("Lang"),
                         comment = tk::com::Utf8ToBstr("Kommentar");
                    EXPECT_EQ(f->ChangeStepAttributes(2, tqStepAllAttributes, name, 12, VARIANT_TRUE,
                                                      longName, comment),
                              S_OK);
                    SysFreeString(name), SysFreeString(longName), SysFreeString(comment);
                    f->LinkStepToTransition(1, 1);
                    f->LinkTransitionToStep(1, 2, tqLinkByJump);
                  }),
            S_OK);
  ComPtr<ITqStep> step;
  ASSERT_EQ(block->GetStepByNum(12, &step), S_OK);
  BSTR text = nullptr;
  step->get_StepName(&text);
  EXPECT_EQ(tk::com::BstrToUtf8(text), "Füllen");
  SysFreeString(text);
  step->get_Comment(&text);
  EXPECT_EQ(tk::com::BstrToUtf8(text), "Kommentar");
  SysFreeString(text);
  VARIANT_BOOL init = VARIANT_FALSE;
  step->get_InitialStep(&init);
  EXPECT_EQ(init, VARIANT_TRUE);
  // The destination above step 2 names the transition it comes from, the
  // source under transition 1 the step it leads to.
  ComPtr<ITqNodeNavigator> nav, up;
  step->QueryInterface(ITqNodeNavigator::iid, reinterpret_cast<void**>(&nav));
  ASSERT_EQ(nav->GetUp(&up), S_OK);
  ComPtr<ITqJump> destination, source;
  ASSERT_EQ(up->QueryInterface(ITqJump::iid, reinterpret_cast<void**>(&destination)), S_OK);
  BSTR label = nullptr;
  destination->GetLabel(&label);
  EXPECT_EQ(tk::com::BstrToUtf8(label), "T1");
  SysFreeString(label);
  ASSERT_EQ(destination->GetConnectedJump(&source), S_OK);
  source->GetLabel(&label);
  EXPECT_EQ(tk::com::BstrToUtf8(label), "S12");
  SysFreeString(label);
  EXPECT_EQ(block->GetStepByNum(99, &step), E_INVALIDARG);
  // Node getters refuse a null out-pointer, the Is... getters too.
  ASSERT_EQ(block->GetStepByID(1, &step), S_OK);
  EXPECT_EQ(step->get_StepName(nullptr), E_POINTER);
  EXPECT_EQ(step->get_IsStatInterlockTrue(nullptr), E_POINTER);
  EXPECT_EQ(nav->GetLeft(nullptr), E_POINTER);
  EXPECT_EQ(nav->HasDown(nullptr), E_POINTER);
  EXPECT_EQ(source->GetLabel(nullptr), E_POINTER);
  EXPECT_EQ(source->GetConnectedJump(nullptr), E_POINTER);
  ComPtr<ITqTransition> transition;
  ASSERT_EQ(block->GetTransitionByID(1, &transition), S_OK);
  EXPECT_EQ(transition->get_IsTransitionStateValid(nullptr), E_POINTER);
  // The state setters set their bit whatever value they are given.
  LONG state = 0;
  step->put_StepStateActive(0);
  step->put_StepStateFault(0);
  step->get_StepStateFlags(&state);
  EXPECT_EQ(state, StateActive | StateFault);
}

TEST(DocFactory, NetworkGoesWithItsBlockAndWithEveryNewOpen) {
  const long before = qor::CNodeBase::LiveCount();
  ComPtr<ITqNodeNavigator> kept;
  {
    ComPtr<qor::CTqBlock> block = NewBlock();
    auto chain = [](ITqDocFactory* f) {
      for (LONG i = 1; i <= 3; ++i) {
        f->LinkStepToTransition(i, i);
        f->LinkTransitionToStep(i, i < 3 ? i + 1 : 1, i < 3 ? tqLinkNormal : tqLinkByJump);
      }
    };
    ASSERT_EQ(Build(block.Get(), 3, 3, chain), S_OK);
    // A second open replaces the chart: IDs start at 1 again.
    ASSERT_EQ(Build(block.Get(), 3, 3, chain), S_OK);
    ComPtr<ITqStep> step;
    EXPECT_EQ(block->GetStepByID(4, &step), E_INVALIDARG);
    EXPECT_EQ(RuntimeWalk(block.Get()).size(), 1u);
    ASSERT_EQ(block->GetStepByID(2, &step), S_OK);
    step->QueryInterface(ITqNodeNavigator::iid, reinterpret_cast<void**>(&kept));
    // 3 steps, 3 transitions and one jump pair.
    EXPECT_EQ(qor::CNodeBase::LiveCount() - before, 8);
  }
  // The block is gone: only the node still held lives, alone.
  EXPECT_EQ(qor::CNodeBase::LiveCount() - before, 1);
  VARIANT_BOOL has = VARIANT_TRUE;
  kept->HasUp(&has);
  EXPECT_EQ(has, VARIANT_FALSE);
  ComPtr<ITqNodeNavigator> none;
  EXPECT_EQ(kept->GetDown(&none), S_FALSE);
  EXPECT_EQ(none.Get(), nullptr);
  kept = nullptr;
  EXPECT_EQ(qor::CNodeBase::LiveCount(), before);
}

}  // namespace factory_test
