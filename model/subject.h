// The observer pattern of the model: a subject notifies the observers that
// entered its list, in list order, and tells them when it goes.
#pragma once

#include <algorithm>
#include <vector>

template <class T>
class Observer {
 public:
  virtual ~Observer() = default;
  virtual void OnSubjectUpdate(T* subject) = 0;
  // The subject is being destroyed; it is not to be used afterwards.
  virtual void OnSubjectGone(T* subject) = 0;
};

// T derives from Subject<T>. T's destructor calls NotifyGone while it is
// still whole.
template <class T>
class Subject {
 public:
  Subject(const Subject&) = delete;
  Subject& operator=(const Subject&) = delete;

  // An observer enters at most once.
  void Attach(Observer<T>* observer) {
    if (observer && std::find(m_observers.begin(), m_observers.end(), observer) == m_observers.end())
      m_observers.push_back(observer);
  }
  void Detach(Observer<T>* observer) {
    m_observers.erase(std::remove(m_observers.begin(), m_observers.end(), observer), m_observers.end());
  }
  size_t GetObserverCount() const { return m_observers.size(); }

  // Observers may leave the list while they are told.
  void Notify() {
    const std::vector<Observer<T>*> observers = m_observers;
    for (Observer<T>* o : observers) {
      if (std::find(m_observers.begin(), m_observers.end(), o) != m_observers.end())
        o->OnSubjectUpdate(static_cast<T*>(this));
    }
  }

 protected:
  Subject() = default;
  ~Subject() = default;
  void NotifyGone() {
    const std::vector<Observer<T>*> observers = std::move(m_observers);
    m_observers.clear();
    for (Observer<T>* o : observers) o->OnSubjectGone(static_cast<T*>(this));
  }

 private:
  std::vector<Observer<T>*> m_observers;
};
