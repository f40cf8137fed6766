# Mail pages: invitation mails to the participants and to the judge group.
target_sources(qenta_gui PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/mailpagescontroller.h ${CMAKE_CURRENT_SOURCE_DIR}/mailpagescontroller.cpp)
